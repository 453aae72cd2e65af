// The Menulink stand-in: no organisation-wide mail server is configured;
// three web entries with icons drawn here, since a static library carries
// no resources of its own.
#include "Menulink.h"

namespace {
// Serves a fixed web menu from one table: each entry's name, address and icon colour. The icons
// are added in table order, so an entry's index is also its image index. LoadImages has to run
// before GetiIconsImageList returns anything but null.
struct WebEntry {
    const char* name;
    const char* address;
    COLORREF colour;
};

const WebEntry kEntries[] = {
    {"Kiv Intranet Portal", "http://127.0.0.1/", RGB(0, 96, 192)},
    {"Kiv Directory", "http://127.0.0.1/users", RGB(0, 144, 64)},
    {"Kiv Online Now", "http://127.0.0.1/online", RGB(192, 96, 0)},
};
constexpr int kEntryCount = sizeof kEntries / sizeof kEntries[0];
constexpr UINT kFirstId = 33500;
constexpr UINT kLastId = 33599;

HIMAGELIST g_icons = nullptr;

// A globe-like disc in the entry's colour on magenta, the transparent colour.
void AddEntryIcon(HDC screen, COLORREF colour)
{
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all = {0, 0, 16, 16};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    HBRUSH fill = CreateSolidBrush(colour);
    HPEN rim = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    // The right and bottom edges are exclusive, so the disc stays within pixels 1 to 14 and the
    // corners remain magenta.
    Ellipse(dc, 1, 1, 15, 15);
    MoveToEx(dc, 2, 8, nullptr);
    LineTo(dc, 14, 8);
    MoveToEx(dc, 8, 2, nullptr);
    LineTo(dc, 8, 14);
    // GDI objects must be out of the device context before they are deleted, and the bitmap before
    // the image list reads it.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    DeleteObject(rim);
    DeleteObject(fill);
    DeleteDC(dc);
    // The image list copies the pixels, so the bitmap can be deleted right after.
    ImageList_AddMasked(g_icons, bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
}
} // namespace

const char* BCListOfData::GetPopAddressName() { return ""; }

UINT GetMenuSystemStart() { return kFirstId; }
UINT GetMenuSystemEnd() { return kLastId; }
// 33499, just below the range of entry ids, so it cannot collide with one.
UINT GetMenuSystemSeperator() { return kFirstId - 1; }
HIMAGELIST GetiIconsImageList() { return g_icons; }
const char* GetDllVersionName() { return " Menulink 1.0"; }

void BCMenuConectedToURL::LoadResource() {}
const char* BCMenuConectedToURL::GetSeperatorName() { return "Kiv On The Web"; }
int BCMenuConectedToURL::GetNumberOfMenus() { return kEntryCount; }

const char* BCMenuConectedToURL::GetMenuURLName(int index)
{
    // A negative index, or 3 and above, gives an empty string rather than null.
    return index >= 0 && index < kEntryCount ? kEntries[index].name : "";
}

const char* BCMenuConectedToURL::GetDirWWW(int index)
{
    return index >= 0 && index < kEntryCount ? kEntries[index].address : "";
}

void BCMenuSystemIconsLoad::LoadImages()
{
    // A repeated call keeps the existing list, so handles already given out stay valid.
    if (g_icons)
        return;
    g_icons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kEntryCount, 1);
    if (!g_icons)
        return;
    HDC screen = GetDC(nullptr);
    for (const WebEntry& entry : kEntries)
        AddEntryIcon(screen, entry.colour);
    ReleaseDC(nullptr, screen);
}
