// The client's shared image list, brush, fonts and event icon tables.
#include "SharedGdiResources.h"

#include <iterator>

#include "ClientArtIds.h"

namespace {
constexpr int kCachedIcons = 85;
constexpr int kFirstConnectingFrame = 35;
constexpr int kNoEventIcon = 33;

// All of it belongs to the user-interface thread; the brush is a static
// object of the program, the rest lives between create and destroy.
struct SharedGdi {
    CImageList images;
    HICON icons[kCachedIcons] = {};
    CBrush background;
    CFont big, normal, italic;
    int rowHeight = 20;
    int separatorHeight = 17;
    int connectingFrame = kFirstConnectingFrame;
};
SharedGdi g_gdi;

// Event kinds 0 to 21 (new events) and 0 to 20 (last event read).
const int kNewEventIcons[] = {33, 1, 0, 2, 3, 22, 12, 12, 12, 22, 4, 22, 22, 57, 67, 52, 0, 0, 0, 79, 84, 0};
const int kReadEventIcons[] = {33, 28, 27, 29, 30, 32, 45, 45, 45, 32, 31, 32, 32, 58, 68, 53, 0, 0, 0, 80, 83};

template <size_t N>
int LookUp(const int (&table)[N], int kind)
{
    // Kinds from a newer peer or a damaged record get the no-event icon.
    return kind >= 0 && kind < (int)N ? table[kind] : kNoEventIcon;
}

void DestroyIcons()
{
    for (HICON& icon : g_gdi.icons) {
        if (icon)
            ::DestroyIcon(icon);
        icon = nullptr;
    }
}

void MakeListFont(CFont& font, BOOL italic)
{
    LOGFONTA lf{};
    HDC dc = ::GetDC(nullptr);
    lf.lfHeight = -MulDiv(8, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, dc);
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = (BYTE)italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    font.CreateFontIndirect(&lf);
}
} // namespace

int CreateSharedGdiResources()
{
    DestroyIcons();
    if (!g_gdi.images.Create(IDB_SHARED_IMAGES, 16, 1, RGB(255, 0, 255)))
        return 0;
    if (!g_gdi.background.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)))
        return 0;
    g_gdi.big.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    MakeListFont(g_gdi.normal, FALSE);
    MakeListFont(g_gdi.italic, TRUE);
    g_gdi.rowHeight = 20;
    g_gdi.separatorHeight = 17;
    return 1;
}

void DestroySharedGdiResources()
{
    g_gdi.normal.DeleteObject();
    g_gdi.italic.DeleteObject();
    g_gdi.big.DeleteObject();
    DestroyIcons();
    g_gdi.images.DeleteImageList();
}

void SetBackgroundBrushColor(COLORREF color)
{
    HBRUSH next = ::CreateSolidBrush(color);
    if (next)
        g_gdi.background.Attach(next); // Attach deletes the old brush
}

HICON GetIcon(int index)
{
    if (index < 0 || index >= kCachedIcons)
        return nullptr;
    HICON& icon = g_gdi.icons[index];
    if (!icon && g_gdi.images.GetSafeHandle())
        icon = g_gdi.images.ExtractIcon(index);
    return icon;
}

void AdvanceConnectingAnimation() { g_gdi.connectingFrame = (g_gdi.connectingFrame - 34) % 8 + kFirstConnectingFrame; }

int GetConnectingFrame() { return g_gdi.connectingFrame; }

int GetEventIconIndex(int eventKind) { return LookUp(kNewEventIcons, eventKind); }
int GetReadEventIconIndex(int eventKind) { return LookUp(kReadEventIcons, eventKind); }

CImageList* GetSharedImageList() { return &g_gdi.images; }
CBrush* GetBackgroundBrush() { return &g_gdi.background; }
CFont* GetBigFont() { return &g_gdi.big; }
CFont* GetNormalFont() { return &g_gdi.normal; }
CFont* GetItalicFont() { return &g_gdi.italic; }
int GetSharedRowHeight() { return g_gdi.rowHeight; }
int GetSeparatorHeight() { return g_gdi.separatorHeight; }
