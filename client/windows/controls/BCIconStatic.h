// A static control that shows one image of a shared image list.
#pragma once
#include "Framework.h"

class BCIconStatic : public CStatic {
public:
    CImageList* m_imageList = nullptr; // shared, not owned
    int m_imageIndex = 0;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
