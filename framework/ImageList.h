// CImageList: a common-controls image list that the object destroys
// unless it was detached.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "Gdi.h"

class CImageList : public CHandleWrapper<HIMAGELIST, &::ImageList_Destroy> {
    DECLARE_DYNAMIC(CImageList)
public:
    // Operations (Attach, Detach and GetSafeHandle come with the handle)
    operator HIMAGELIST() const { return m_handle; }
    BOOL DeleteImageList() { return DestroyHandle(); }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A strip from a bitmap resource: images cx wide, crMask transparent.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    int Add(CBitmap* pbmImage, COLORREF crMask) { return ImageList_AddMasked(m_handle, *pbmImage, crMask); }
    int Add(CBitmap* pbmImage, CBitmap* pbmMask)
    {
        return ImageList_Add(m_handle, *pbmImage, pbmMask ? (HBITMAP)*pbmMask : nullptr);
    }
    int Add(HICON hIcon) { return ImageList_AddIcon(m_handle, hIcon); }
    BOOL Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_handle, nImage, hIcon) != -1; }
    BOOL Remove(int nImage) { return ImageList_Remove(m_handle, nImage); }
    int GetImageCount() const { return ImageList_GetImageCount(m_handle); }
    // A new icon that the caller destroys.
    HICON ExtractIcon(int nImage) const { return ImageList_GetIcon(m_handle, nImage, ILD_TRANSPARENT); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const
    {
        return ImageList_Draw(m_handle, nImage, *pDC, pt.x, pt.y, nStyle);
    }
    COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_handle, cr); }
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
    {
        return ImageList_GetImageInfo(m_handle, nImage, pImageInfo);
    }
    BOOL SetOverlayImage(int nImage, int nOverlay) { return ImageList_SetOverlayImage(m_handle, nImage, nOverlay); }
};
