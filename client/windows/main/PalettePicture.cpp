// Pictures of 8-bit bitmaps with their own palettes.
#include "PalettePicture.h"
#include "Framework.h"
#include <vector>

// The bitmap's own colour table as a palette, and the bitmap in an image list
// with magenta as the transparent colour.
HIMAGELIST LoadPalettePicture(UINT nId, HPALETTE* phPalette, int* pcx, int* pcy)
{
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nId), (LPCSTR)RT_BITMAP);
    HBITMAP hBitmap = (HBITMAP)::LoadImageA(hInst, MAKEINTRESOURCEA(nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!hBitmap)
        return nullptr;
    BITMAP bm;
    ::GetObjectA(hBitmap, sizeof bm, &bm);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, hBitmap);
    RGBQUAD table[256];
    UINT colours = ::GetDIBColorTable(dc, 0, 256, table);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    if (colours > 0) {
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
        LOGPALETTE* lp = (LOGPALETTE*)buffer.data();
        lp->palVersion = 0x300;
        lp->palNumEntries = (WORD)colours;
        for (UINT i = 0; i < colours; ++i)
            lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        *phPalette = ::CreatePalette(lp);
    }
    HIMAGELIST list = ImageList_Create(bm.bmWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 1);
    if (list)
        ImageList_AddMasked(list, hBitmap, RGB(255, 0, 255));
    ::DeleteObject(hBitmap);
    *pcx = bm.bmWidth;
    *pcy = bm.bmHeight;
    return list;
}
