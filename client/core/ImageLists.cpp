// Image lists from bitmap resources.
#include "ImageLists.h"
#include <vector>

namespace {

// Turns a bitmap resource into a masked image list, and its colour table into a palette.
// LoadBitmapImageList finds the pixels behind the header and table with the help of ColourCount,
// then selects the palette while the bitmap is made. The caller owns both the image list and the
// returned palette.
int ColourCount(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return 0;
    return h.biClrUsed ? int(h.biClrUsed) : 1 << h.biBitCount;
}

} // namespace

HPALETTE CreateDibPalette(const BITMAPINFO* info)
{
    if (!info || info->bmiHeader.biBitCount > 8)
        return nullptr;
    int n = 1 << info->bmiHeader.biBitCount;
    int stored = ColourCount(info->bmiHeader);
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(n));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(n);
    for (int i = 0; i < n; ++i) {
        // A table may store fewer colours than the bit depth allows: with 16 stored in an 8-bit
        // bitmap, entries 16 to 255 repeat colour 0.
        const RGBQUAD& q = info->bmiColors[i < stored ? i : 0];
        palette->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    return CreatePalette(palette);
}

HPALETTE LoadBitmapImageList(HDC dc, HIMAGELIST* imageList, UINT bitmapId, int width, int initialCount, int growCount,
                             COLORREF mask)
{
    *imageList = nullptr;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(bitmapId), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    auto* info = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
    if (!info || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int masks = h.biCompression == BI_BITFIELDS ? 3 : 0;
    // With a 40-byte header, 8 bits and biClrUsed 0, the pixels start at 40 + 4 * 256 = 1064.
    const BYTE* bits =
        reinterpret_cast<const BYTE*>(info) + h.biSize + sizeof(RGBQUAD) * size_t(ColourCount(h) + masks);

    HPALETTE palette = CreateDibPalette(info);
    HPALETTE old = nullptr;
    if (palette) {
        old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    HBITMAP bitmap = CreateDIBitmap(dc, &h, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (palette)
        SelectPalette(dc, old, FALSE);
    if (!bitmap) {
        if (palette)
            DeleteObject(palette);
        return nullptr;
    }
    // A negative height marks a top-down bitmap.
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    *imageList = ImageList_Create(width ? width : h.biWidth, height, ILC_MASK | ILC_COLORDDB | ILC_PALETTE,
                                  initialCount, growCount);
    if (*imageList)
        ImageList_AddMasked(*imageList, bitmap, mask);
    DeleteObject(bitmap);
    return palette;
}
