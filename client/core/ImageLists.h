// Bitmap resources turned into image lists, with the palette that an
// 8-bit bitmap needs on a palette display.
#pragma once
#include <windows.h>
#include <commctrl.h>

// Loads the bitmap resource as a device-independent bitmap, creates the
// image list (width 0 = the bitmap's width) and adds the bitmap with the
// mask colour. Returns the bitmap's palette, or null when it has none or
// the resource is missing; the image list is null when it could not be made.
HPALETTE LoadBitmapImageList(HDC dc, HIMAGELIST* imageList, UINT bitmapId, int width, int initialCount, int growCount,
                             COLORREF mask);
// A logical palette of the colour table of a bitmap of 8 or fewer bits.
HPALETTE CreateDibPalette(const BITMAPINFO* info);
