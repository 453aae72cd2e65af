// An 8-bit bitmap resource as a one-image list (magenta transparent) and
// its colour table as a palette.
#pragma once
#include <windows.h>
#include <commctrl.h>

// Null when the bitmap is missing; the palette stays null without a table.
HIMAGELIST LoadPalettePicture(UINT nId, HPALETTE* phPalette, int* pcx, int* pcy);
