// A picture button: an image from an image list on the button face, either a
// plain push button or a two-state button whose latched state flips per press.
#pragma once
#include "Framework.h"

class BCImageButton : public CButton {
public:
    BCImageButton() = default;
    ~BCImageButton() override;
    BCImageButton(const BCImageButton&) = delete;
    BCImageButton& operator=(const BCImageButton&) = delete;

    // Makes the button's own list from a bitmap (magenta transparent).
    BOOL CreateImageList(int toggleMode, UINT bitmapId, int imageWidth);
    // A fixed image of a shared list, not owned.
    void SetImage(int toggleMode, CImageList* imageList, int imageIndex);
    void SizeToImage();
    void SetLatched(int latched);
    int GetLatched() const { return m_latched; }
    virtual COLORREF GetBackColor(BOOL pressed);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    int ChosenImage() const;
    void FreeOwnList();

    int m_toggleMode = 0;
    int m_pressSeen = 0;
    int m_imageIndex = -1;
    CImageList* m_imageList = nullptr;
    int m_latched = 0;
};
