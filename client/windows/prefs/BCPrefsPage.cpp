// The pages' shared refresh order and control helpers.
#include "BCPrefsPage.h"

#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <cstdlib>

// Gives the preference pages their common base and a set of free helpers for shell programs,
// animations, spin controls and folder picking. The dialog's BC_MSG_PAGE_ENTER message ends in the
// virtual Refresh, where a page loads its controls. Nested editors run through RunEditor, which
// notices a close request that came in while the editor was open. Programs are started through
// g_shellRunner, a replaceable function pointer.
const char* const SOUND_PANEL_PARAMETERS = "Shell32.dll,Control_RunDLL mmsys.cpl,@1";

BEGIN_MESSAGE_MAP(BCPrefsPage, BCPaneDialog)
    ON_MESSAGE(BC_MSG_PAGE_ENTER, OnRefreshMessage)
END_MESSAGE_MAP()

BCPrefsPage::BCPrefsPage(BCContact* owner, UINT dialogId, UINT helpId, CWnd* parent)
    : BCPaneDialog(owner, dialogId, helpId, parent)
{
}

LRESULT BCPrefsPage::OnRefreshMessage(WPARAM, LPARAM)
{
    Refresh();
    return 0;
}

// The casts are unchecked: a contact given to a page must really be a BCOwner. Without one the
// global owner is used.
BCOwner* BCPrefsPage::Owner() const { return static_cast<BCOwner*>(m_owner ? m_owner : g_owner); }

// Needs either m_owner or g_owner to be set, since the result of Owner is dereferenced without a
// test.
BCPreferences& BCPrefsPage::Prefs() const { return Owner()->m_preferences; }

// Ids with no control in the dialog are passed over.
void BCPrefsPage::EnableIds(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
}

CString BCPrefsPage::Text(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

CString WithoutLeadingBlanks(const char* text)
{
    if (!text)
        return CString();
    while (*text == ' ' || *text == '\t')
        ++text;
    return CString(text);
}

CString BCPrefsPage::Trimmed(int id) const { return WithoutLeadingBlanks(Text(id)); }

void BCPrefsPage::SetNumber(int id, long value)
{
    CString text;
    text.Format("%ld", value);
    SetDlgItemText(id, text);
}

bool BCPrefsPage::RunEditor(BCDialog& dialog, INT_PTR* result)
{
    const INT_PTR answer = RunSubDialog(dialog);
    // A close that arrived during the modal run is sent on to the parent by PostMessage, so it is
    // handled only after this call has unwound. result stays unwritten then, and the caller should
    // just return.
    if (IsClosePending()) {
        if (CWnd* holder = GetParent())
            holder->PostMessage(B_MSG_CLOSE_WINDOW);
        return false;
    }
    if (result)
        *result = answer;
    return true;
}

void BCPrefsPage::OnSpin(int editId, int minimum, int maximum, NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    CString text = Trimmed(editId);
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The empty text needs its own test, because strtol then leaves end on a zero and looks
    // successful. With a range of 2 to 1000, "abc", "7x" and "1" all become 2 without a step,
    // while 7 with a delta of 1 becomes 8.
    if (text.IsEmpty() || (end && *end) || value < minimum || value > maximum)
        value = minimum;
    else
        value += change->iDelta; // the pages set the spins' ranges upward
    if (value < minimum)
        value = minimum;
    // Stepping up from the maximum lands here: 1000 plus 1 is brought back to 1000.
    if (value > maximum)
        value = maximum;
    SetNumber(editId, value);
    *result = 1; // the edit is set here, not by the control
}

namespace {
HINSTANCE RunShell(HWND window, const char* file, const char* parameters, const char* folder)
{
    return ::ShellExecuteA(window, "open", file, parameters, folder, SW_SHOWNORMAL);
}
BCShellRunner g_shellRunner = RunShell;
} // namespace

void SetShellRunner(BCShellRunner runner) { g_shellRunner = runner ? runner : RunShell; }

HINSTANCE OpenSoundControlPanel(CWnd* window)
{
    return g_shellRunner(window ? window->GetSafeHwnd() : nullptr, "Rundll32.exe", SOUND_PANEL_PARAMETERS, "");
}

void OpenWaitAnimation(CWnd* window, int id)
{
    constexpr int WAIT_ANIMATION = 105;
    window->SendDlgItemMessage(id, ACM_OPENA, WPARAM(AfxGetResourceHandle()), LPARAM(MAKEINTRESOURCEA(WAIT_ANIMATION)));
}

void PlayAnimation(CWnd* window, int id, bool on)
{
    // A count of -1 repeats without end, and the pair 0 and 0xFFFF plays from the first frame to
    // the last.
    if (on)
        window->SendDlgItemMessage(id, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    else
        window->SendDlgItemMessage(id, ACM_STOP, 0, 0);
}

void SetSpinRange(CWnd* page, int spinId, int minimum, int maximum)
{
    page->SendDlgItemMessage(spinId, UDM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
}

namespace {
int CALLBACK StartAt(HWND window, UINT message, LPARAM, LPARAM start)
{
    // The start folder can be selected only once the browser window exists, which this message
    // reports. TRUE says that start is a path and not an item list.
    if (message == BFFM_INITIALIZED && start)
        ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}
} // namespace

bool PickFolder(CWnd* window, const char* start, CString& chosen)
{
    char display[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = window ? window->GetSafeHwnd() : nullptr;
    info.pszDisplayName = display;
    info.lpszTitle = "Select Directory";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = StartAt;
    info.lParam = LPARAM(start);
    LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
    if (!item)
        return false;
    char path[MAX_PATH] = {};
    // An item without a file system path fails here and leaves chosen untouched. The item list
    // belongs to the caller and is freed in both cases.
    const bool ok = ::SHGetPathFromIDListA(item, path) != FALSE;
    ::CoTaskMemFree(item);
    if (ok)
        chosen = path;
    return ok;
}
