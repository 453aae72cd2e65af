// Image list creation and ownership.
#include "ImageList.h"

#include "WinApp.h"
#include "Wnd.h"

// Creates image lists, empty or from a bitmap strip, after initializing the common controls that
// implement them.
IMPLEMENT_DYNAMIC(CImageList, CObject)

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    AfxInitCommonControls();
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    AfxInitCommonControls();
    LPCSTR name = MAKEINTRESOURCEA(nBitmapID);
    // The strip's width sets the count: 64 pixels with cx 16 make four images.
    return Attach(ImageList_LoadImageA(AfxFindResourceHandle(name, (LPCSTR)RT_BITMAP), name, cx, nGrow, crMask,
                                       IMAGE_BITMAP, LR_CREATEDIBSECTION));
}
