// The icon static paints only its image, at the top left, transparent.
#include "BCIconStatic.h"

BEGIN_MESSAGE_MAP(BCIconStatic, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void BCIconStatic::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_imageList && m_imageList->GetSafeHandle())
        ImageList_Draw(m_imageList->GetSafeHandle(), m_imageIndex, dc, 0, 0, ILD_TRANSPARENT);
    ::EndPaint(m_hWnd, &ps);
}
