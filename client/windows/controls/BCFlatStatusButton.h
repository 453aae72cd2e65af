// The main window's status button: the status image and, when it fits, the
// status text, flat until the pointer is over it; a press opens the status
// menu above the button (below it near the top of the screen).
#pragma once
#include "Framework.h"

class BCFlatStatusButton : public CWnd {
public:
    // The image list is shared, not owned.
    explicit BCFlatStatusButton(CImageList* images);

    void SetStatus(int imageIndex, UINT textId, int frameCount);
    // 1 with the status text copied when it is not wholly shown, else 0.
    int GetTipText(char* buffer, int size);

    int m_pressed = 0;
    RECT m_clientRect = {};
    CImageList* m_images;
    int m_currentImage = 0;
    int m_frameCount = 1;
    int m_hovered = 0;
    CString m_statusText;
    int m_textWidth = 0;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// Where the status menu opens for the button's screen rectangle.
POINT GetStatusMenuPoint(const RECT& button, int screenWidth);
