// The about box's start, pictures and home-page button.
#include "BCAboutDialog.h"

#include "BCBrowserLink.h"
#include "ClientStartup.h"
#include "DialogFacts.h"
#include "ImageLists.h"
#include "MessageBoxes.h"
#include "SmallDialogIds.h"

namespace {
// Pixels of this colour become the see-through part of the pictures when Draw paints them with
// ILD_TRANSPARENT.
constexpr COLORREF TRANSPARENT_MAGENTA = RGB(255, 0, 255);
}

BEGIN_MESSAGE_MAP(BCAboutDialog, BCDialog)
    ON_WM_PAINT()
    ON_WM_QUERYNEWPALETTE()
    ON_BN_CLICKED(IDC_HOME_PAGE, OnHomePage)
END_MESSAGE_MAP()

BCAboutDialog::BCAboutDialog(CWnd* parent) : BCDialog(nullptr, IDD_ABOUT, nullptr, "About", 80, parent) {}

// The dialog owns both handles of each picture. They are tested separately because Load may have
// got neither, or may never have run.
BCAboutDialog::~BCAboutDialog()
{
    for (Picture* picture : {&m_side, &m_bottom}) {
        if (picture->palette)
            ::DeleteObject(picture->palette);
        if (picture->images)
            ImageList_Destroy(picture->images);
    }
}

// Fills in the images, palette and size but not the position, which OnInitDialog works out from
// the size. Without an image list the size stays 0 by 0.
void BCAboutDialog::Load(Picture& picture, UINT bitmapId)
{
    HDC dc = ::GetDC(m_hWnd);
    picture.palette = LoadBitmapImageList(dc, &picture.images, bitmapId, 0, 1, 0, TRANSPARENT_MAGENTA);
    ::ReleaseDC(m_hWnd, dc);
    int cx = 0, cy = 0;
    if (picture.images)
        ImageList_GetIconSize(picture.images, &cx, &cy);
    picture.size = {cx, cy};
}

BOOL BCAboutDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, g_versionText);
    CWnd* button = GetDlgItem(IDC_HOME_PAGE);
    button->EnableWindow(DialogFacts().HasBrowserLink());
    char address[260] = "";
    // The caption doubles as storage: OnHomePage reads the address back from the button, so
    // whatever is shown is what gets opened.
    if (GetBookmarkPath(address, sizeof address, "Orvelline Homepage") && address[0])
        button->SetWindowText(address);
    Load(m_side, 218);
    Load(m_bottom, 217);
    CRect client;
    GetClientRect(&client);
    CRect buttonRect;
    button->GetWindowRect(&buttonRect);
    ScreenToClient(&buttonRect);
    // Centred in the height: a client of 200 and a picture of 120 give a top of 40.
    m_side.at = {5, (client.Height() - m_side.size.cy) / 2};
    // Centred between the button and the client's lower edge. With the button ending at 150, a
    // client bottom of 200 and a picture 30 high, the top is 150 + (50 - 30) / 2 = 160.
    m_bottom.at = {buttonRect.left, buttonRect.bottom + (client.bottom - buttonRect.bottom - m_bottom.size.cy) / 2};
    return TRUE;
}

void BCAboutDialog::Draw(HDC dc, const Picture& picture)
{
    if (picture.images)
        ImageList_Draw(picture.images, 0, dc, picture.at.x, picture.at.y, ILD_TRANSPARENT);
}

void BCAboutDialog::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.GetSafeHdc();
    // The side picture's palette is selected just for its own drawing, and the old one is put back
    // before the paint DC is released.
    if (m_side.palette) {
        HPALETTE old = ::SelectPalette(dc, m_side.palette, FALSE);
        ::RealizePalette(dc);
        Draw(dc, m_side);
        ::SelectPalette(dc, old, TRUE);
    }
    if (m_bottom.palette)
        Draw(dc, m_bottom);
}

BOOL BCAboutDialog::OnQueryNewPalette()
{
    // With a palette of its own the dialog realizes it in the foreground, and repaints only if
    // entries changed.
    if (!m_side.palette)
        return BCDialog::OnQueryNewPalette();
    HDC dc = ::GetDC(m_hWnd);
    HPALETTE old = ::SelectPalette(dc, m_side.palette, FALSE);
    UINT changed = ::RealizePalette(dc);
    ::SelectPalette(dc, old, TRUE);
    ::ReleaseDC(m_hWnd, dc);
    if (changed)
        Invalidate();
    return TRUE;
}

void BCAboutDialog::OnHomePage()
{
    CString address;
    GetDlgItemText(IDC_HOME_PAGE, address);
    // Zero or a negative result counts as a failed launch.
    if (DialogFacts().OpenUrl(address) <= 0)
        ShowMessageText("Can't launch web browser", nullptr, MB_OK | MB_ICONHAND, this);
}

// OK closes as WM_CLOSE does.
void BCAboutDialog::OnOK() { PostMessage(WM_CLOSE); }
