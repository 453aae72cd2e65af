// The picture button's drawing: off-screen image on the face colour, then a
// frame whose inset moves the image by a pixel while pressed or latched.
#include "BCImageButton.h"

// An own list goes with the button; a shared one set by SetImage is left to its owner.
BCImageButton::~BCImageButton() { FreeOwnList(); }

void BCImageButton::FreeOwnList()
{
    // The index doubles as the ownership mark: -1 means the list came from CreateImageList and
    // belongs to the button. Both setters therefore call this before they change m_imageIndex.
    if (m_imageIndex == -1)
        delete m_imageList;
    m_imageList = nullptr;
}

BOOL BCImageButton::CreateImageList(int toggleMode, UINT bitmapId, int imageWidth)
{
    FreeOwnList();
    m_imageIndex = -1;
    m_toggleMode = toggleMode;
    m_imageList = new CImageList;
    return m_imageList->Create(bitmapId, imageWidth, 2, RGB(255, 0, 255));
}

void BCImageButton::SetImage(int toggleMode, CImageList* imageList, int imageIndex)
{
    FreeOwnList();
    m_toggleMode = toggleMode;
    m_imageList = imageList;
    m_imageIndex = imageIndex;
}

int BCImageButton::ChosenImage() const
{
    // A fixed shared image ignores the latch. An own strip shows the image numbered by the latch,
    // capped at the last one: two images latched give 1, one image gives 0, and an empty or absent
    // list gives -1, which DrawItem takes as no image.
    if (m_imageIndex != -1)
        return m_imageIndex;
    int count = m_imageList ? m_imageList->GetImageCount() : 0;
    return m_latched < count - 1 ? m_latched : count - 1;
}

void BCImageButton::SizeToImage()
{
    if (!m_imageList)
        return;
    IMAGEINFO info{};
    // The 3 extra pixels match the 3 that DrawItem takes off the button for the frame, so a
    // 16-pixel image makes a 19-pixel button and is drawn unscaled.
    if (!ImageList_GetImageInfo(m_imageList->GetSafeHandle(), m_imageIndex == -1 ? 0 : m_imageIndex, &info))
        return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, info.rcImage.right - info.rcImage.left + 3,
                   info.rcImage.bottom - info.rcImage.top + 3, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BCImageButton::SetLatched(int latched)
{
    m_latched = latched;
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

COLORREF BCImageButton::GetBackColor(BOOL) { return ::GetSysColor(COLOR_BTNFACE); }

void BCImageButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HDC dc = dis->hDC;
    const RECT& r = dis->rcItem;
    BOOL pressedNow = (dis->itemState & ODS_SELECTED) != 0;
    // Chosen before the flip below, so the paint that flips the latch still draws the face from
    // before the press.
    int image = ChosenImage();
    IMAGEINFO info{};
    bool haveImage = m_imageList && image >= 0 && ImageList_GetImageInfo(m_imageList->GetSafeHandle(), image, &info);
    int w = info.rcImage.right - info.rcImage.left, h = info.rcImage.bottom - info.rcImage.top;

    HDC memDc = nullptr;
    HBITMAP bitmap = nullptr, oldBitmap = nullptr;
    if (haveImage) {
        memDc = ::CreateCompatibleDC(dc);
        bitmap = ::CreateCompatibleBitmap(dc, w, h);
        oldBitmap = (HBITMAP)::SelectObject(memDc, bitmap);
        RECT all{0, 0, w, h};
        HBRUSH back = ::CreateSolidBrush(GetBackColor(m_latched == 1 || pressedNow));
        ::FillRect(memDc, &all, back);
        ::DeleteObject(back);
        ImageList_Draw(m_imageList->GetSafeHandle(), image, memDc, 0, 0, ILD_TRANSPARENT);
    }

    // One flip per press: a repaint while held must not flip again.
    if (m_toggleMode) {
        // The first held paint flips and sets the mark; later held paints find it set. A paint
        // with the button up clears it for the next press.
        if (pressedNow && !m_pressSeen) {
            m_pressSeen = 1;
            m_latched = 1 - m_latched;
        } else if (!pressedNow) {
            m_pressSeen = 0;
        }
    }

    RECT frame = r;
    int inset = 1;
    if (m_latched == 1 || pressedNow) {
        ::DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
        inset = 2;
    } else {
        ::DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    if (haveImage) {
        ::StretchBlt(dc, r.left + inset, r.top + inset, r.right - r.left - 3, r.bottom - r.top - 3, memDc, 0, 0, w, h,
                     SRCCOPY);
        ::SelectObject(memDc, oldBitmap);
        ::DeleteObject(bitmap);
        ::DeleteDC(memDc);
    }
}
