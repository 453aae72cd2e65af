// The tips dialog: the tips file, its pictures and band, and the owner's
// tip place and start-up choice.
#include "BCTipsDialog.h"
#include "BCOwner.h"
#include "ClientArtIds.h"
#include "CoreState.h"
#include "MainDialogIds.h"
#include "PalettePicture.h"
#include "SharedGdiResources.h"
#include "ZCException.h"

namespace {

// Shows the tips file one line at a time and keeps the reading place in the owner's preferences.
// The constructor opens the file, goes to the saved place and reads a tip into m_tip before there
// is a window; OnInitDialog then shows it, and OnNextTip reads on. m_fileOpen tells whether
// reading is possible and decides if the Next button starts enabled. OnOK and OnClose both pass
// through Finish, which stores the start-up choice and closes the file. The pictures and the band
// are painted by the dialog itself.
constexpr int kTipLimit = 600;
constexpr int kPictureTop[2] = {4, 63};
const UINT kPictureIds[2] = {IDB_ABOUT_BANNER, IDB_TIPS_PICTURE};

void SetTipPosition(long position)
{
    // Without an owner the place is not kept, and the constructor starts at 0.
    if (g_owner)
        g_owner->m_preferences.SetTipPosition(int32_t(position));
}

} // namespace

BEGIN_MESSAGE_MAP(BCTipsDialog, BCDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_TIPS_NEXT, OnNextTip)
END_MESSAGE_MAP()

BCTipsDialog::BCTipsDialog(CWnd* parent)
    : BCDialog(g_owner, IDD_TIPS, GetSharedImageList() ? GetIcon(26) : nullptr, "Tips", 84, parent)
{
    char path[MAX_PATH] = "";
    if (!BCPreferences::ReadDefaultTips(path, sizeof path) || !*path) {
        m_tip = "Can't find tip file";
        return;
    }
    try {
        // Open reports failure by an exception, so the flag is set only for a file that really
        // opened.
        m_file.Open(path, ZC_MODE_READ);
        m_fileOpen = true;
    } catch (const ZCException&) {
        m_tip = "Can't find tip file";
        return;
    }
    long position = g_owner ? g_owner->m_preferences.m_tipPosition : 0;
    // The saved place may not suit the present file. It is then set back to 0, so that the next
    // dialog starts at the first tip, while this one shows the error with Next disabled.
    if (position < 0 || !m_file.Seek(position)) {
        m_tip = "Some error in tip file";
        SetTipPosition(0);
        m_file.Close();
        m_fileOpen = false;
        return;
    }
    ReadNextTip();
}

BCTipsDialog::~BCTipsDialog()
{
    for (int i = 0; i < 2; ++i) {
        if (m_pictures[i])
            ImageList_Destroy(m_pictures[i]);
        if (m_palettes[i])
            ::DeleteObject(m_palettes[i]);
    }
    // The dialog owns this brush, which OnCtlColor lends out for the tip's text, so it is kept
    // until the destructor.
    if (m_white)
        ::DeleteObject(m_white);
}

bool BCTipsDialog::ReadNextTip()
{
    if (!m_fileOpen)
        return false;
    char line[kTipLimit + 1] = "";
    try {
        // Nothing read is taken as the end of the file. The second attempt from the start happens
        // only once, so an empty file ends with the error text and not in a loop.
        bool read = m_file.ReadLineInto(line, sizeof line) != 0;
        if (!read) {
            // After the last tip the first one again.
            SetTipPosition(0);
            read = m_file.Seek(0) && m_file.ReadLineInto(line, sizeof line);
        }
        if (!read) {
            m_tip = "Some error in tip file";
            return false;
        }
        // The place is saved after the line has been read, so the next dialog goes on with the
        // following tip.
        SetTipPosition(m_file.Tell());
    } catch (const ZCException&) {
        m_tip = "Some error in tip file";
        return false;
    }
    size_t length = strlen(line);
    // Removes the line end in either form: "Tip\r\n" is cut from 5 characters to 3.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    m_tip = line;
    // There is no window yet when the constructor calls this; the text then waits in m_tip for
    // OnInitDialog.
    if (m_hWnd)
        SetDlgItemText(IDC_TIPS_TEXT, m_tip);
    return true;
}

BOOL BCTipsDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_TIPS_TEXT, m_tip);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TIPS_NEXT), m_fileOpen);
    ::CheckDlgButton(m_hWnd, IDC_TIPS_STARTUP, g_owner && g_owner->m_preferences.m_tipStartup ? 1 : 0);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    for (int i = 0; i < 2; ++i) {
        m_pictures[i] = LoadPalettePicture(kPictureIds[i], &m_palettes[i], &m_widths[i], &m_heights[i]);
        // Centres the picture: a width of 240 in a client area of 300 gives x = 30.
        m_x[i] = (client.right - m_widths[i]) / 2;
    }
    m_white = ::CreateSolidBrush(RGB(255, 255, 255));
    // The band only gives its place: the dialog paints it.
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_TIPS_BAND), SW_HIDE);
    return TRUE;
}

void BCTipsDialog::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    HPALETTE old = nullptr;
    for (int i = 0; i < 2; ++i) {
        if (!m_pictures[i] || !m_palettes[i])
            continue;
        if (i == 0) {
            // Only the first picture's palette is selected, and the second picture is drawn under
            // it too. If the first is missing, old stays null and nothing is restored.
            old = ::SelectPalette(dc, m_palettes[0], FALSE);
            ::RealizePalette(dc);
        }
        ImageList_Draw(m_pictures[i], 0, dc, m_x[i], kPictureTop[i], ILD_TRANSPARENT);
    }
    if (old)
        ::SelectPalette(dc, old, FALSE);
    RECT band = {};
    // A hidden control still reports its rectangle, which is turned from screen into client
    // coordinates before the fill.
    if (HWND bandWnd = ::GetDlgItem(m_hWnd, IDC_TIPS_BAND)) {
        ::GetWindowRect(bandWnd, &band);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&band), 2);
        ::FillRect(dc, &band, m_white ? m_white : HBRUSH(::GetStockObject(WHITE_BRUSH)));
        int textLeft = band.left;
        HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCEA(IDB_TIPS_BAND), (LPCSTR)RT_BITMAP);
        if (HBITMAP bitmap = HBITMAP(::LoadImageA(instance, MAKEINTRESOURCEA(IDB_TIPS_BAND), IMAGE_BITMAP, 0, 0, 0))) {
            BITMAP info = {};
            ::GetObjectA(bitmap, sizeof info, &info);
            HDC memory = ::CreateCompatibleDC(dc);
            HGDIOBJ previous = ::SelectObject(memory, bitmap);
            // Cut to the band's width, so that a wider bitmap does not paint beyond its right
            // edge.
            int width = std::min<int>(info.bmWidth, band.right - band.left);
            ::BitBlt(dc, band.left, band.top, width, info.bmHeight, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, previous);
            ::DeleteDC(memory);
            ::DeleteObject(bitmap);
            // The text follows the bitmap with a gap of 4: a band at x = 10 and a bitmap of 40 put
            // it at 54. Without the bitmap it starts 4 pixels into the band.
            textLeft += info.bmWidth;
        }
        RECT text = {textLeft + 4, band.top, band.right, band.bottom};
        // The font belongs to the dialog, so it is only selected for the drawing and then replaced
        // by the earlier one, not deleted.
        HGDIOBJ font = ::SelectObject(dc, HGDIOBJ(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextA(dc, "Did you know...", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        ::SelectObject(dc, font);
    }
    ::EndPaint(m_hWnd, &paint);
}

HBRUSH BCTipsDialog::OnCtlColor(CDC* dc, CWnd* window, UINT)
{
    // Only the tip's text control gets the white background; other controls, and this one while
    // there is no brush, get the default handling.
    if (window && window->m_hWnd == ::GetDlgItem(m_hWnd, IDC_TIPS_TEXT) && m_white) {
        ::SetBkColor(dc->GetSafeHdc(), RGB(255, 255, 255));
        return m_white;
    }
    return HBRUSH(Default());
}

void BCTipsDialog::OnNextTip()
{
    // After a failed read m_tip may hold the error text, which is shown below, and Next stays
    // disabled.
    if (!ReadNextTip())
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TIPS_NEXT), FALSE);
    SetDlgItemText(IDC_TIPS_TEXT, m_tip);
}

void BCTipsDialog::Finish()
{
    // The check box is read from the live window, so Finish has to run before the dialog is
    // closed.
    if (g_owner)
        g_owner->m_preferences.SetTipStartup(::IsDlgButtonChecked(m_hWnd, IDC_TIPS_STARTUP) ? 1 : 0);
    if (m_fileOpen) {
        m_file.Close();
        // With the flag cleared, a second Finish does not close the file again and ReadNextTip
        // returns at once.
        m_fileOpen = false;
    }
}

void BCTipsDialog::OnOK()
{
    Finish();
    // EndDialog is for the modal loop; a modeless dialog closes through the base class.
    if (IsModal())
        EndDialog(IDOK);
    else
        BCDialog::OnClose();
}

void BCTipsDialog::OnClose()
{
    Finish();
    BCDialog::OnClose();
}
