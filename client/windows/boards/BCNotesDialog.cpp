// The message board's fields, request, reply and publishing.
#include "BCNotesDialog.h"

#include "BCConnectDialog.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BoardDialogIds.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "TextHelpers.h"
#include "Validation.h"
#include <commctrl.h>
#include <memory>

// Shows a contact's message board, or lets the owner edit and publish their own. FillFields turns
// the record into text members and ShowFields puts them into the controls; a contact's board is
// also requested on opening, and its reply updates the record and runs both again. For the own
// board, OnOK sends the text and keeps it in m_published, which reaches the owner's record only
// when OnUpdateReply gets 114. The OK button is disabled while a request is out, so requests do
// not overlap.
BEGIN_MESSAGE_MAP(BCNotesDialog, BCDialog)
    ON_EN_CHANGE(IDC_NOTES_TEXT, OnTextChanged)
    ON_MESSAGE(BC_MSG_NOTES_REPLY, OnBoardReply)
    ON_MESSAGE(BC_MSG_NOTES_UPDATED, OnUpdateReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

namespace {

constexpr int BOARD_LIMIT = 255;
// A reply too short for its fields counts as this failure.
constexpr int SHORT_REPLY = 112;

CString DateOrNa(const BCDateTime& date)
{
    if (date.GetTime() == 0)
        return "N\\A";
    char buffer[64] = {};
    date.FormatDateOrEmpty(buffer, sizeof buffer, -100);
    return buffer;
}

} // namespace

BCNotesDialog::BCNotesDialog(BCContact* user, CWnd* parent)
    : BCDialog(user, IDD_NOTES, GetSharedImageList() ? GetIcon(19) : nullptr, "Notes", 0, parent), m_user(user)
{
    // Fills only the text members, since no window exists yet; OnInitDialog shows them.
    FillFields();
}

BOOL BCNotesDialog::IsOwnBoard() const { return m_user && m_user == g_owner; }

void BCNotesDialog::FillFields()
{
    if (!m_user)
        return;
    bool own = IsOwnBoard();
    const char* text = m_user->m_boardText;
    // A missing text shows as "N\A" and an empty one as "Not Entered" for a contact; on the own
    // board both give an empty field, so no placeholder can be edited or published.
    m_boardText = !text ? (own ? "" : "N\\A") : (*text || own ? text : "Not Entered");
    m_updated = DateOrNa(m_user->m_details.m_boardUpdated);
    int32_t state = m_user->GetState();
    // In these three states login and address stay "N\A" even if the record holds values.
    if (state == LIST_STATE_TEMPORARY || state == LIST_STATE_AWAITING || state == LIST_STATE_IGNORED) {
        m_lastLogin = "N\\A";
        m_address = "N\\A";
        return;
    }
    m_lastLogin = DateOrNa(m_user->m_details.m_lastLogin);
    if (m_user->m_ip == 0) {
        m_address = own ? "" : "N\\A";
    } else {
        char buffer[32] = {};
        m_address = FormatIpAddress(m_user->m_ip, buffer);
    }
}

void BCNotesDialog::ShowFields()
{
    // Setting the text can raise EN_CHANGE and so mark the own board as changed, which is why the
    // flag is cleared last.
    SetDlgItemText(IDC_NOTES_TEXT, m_boardText);
    SetDlgItemText(IDC_NOTES_UPDATED, m_updated);
    SetDlgItemText(IDC_NOTES_LAST_LOGIN, m_lastLogin);
    SetDlgItemText(IDC_NOTES_ADDRESS, m_address);
    // Showing the record is no edit of it.
    m_changed = 0;
}

BOOL BCNotesDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SendDlgItemMessage(IDC_NOTES_ANIMATION, ACM_OPENA, WPARAM(AfxGetResourceHandle()), LPARAM(MAKEINTRESOURCEA(105)));
    SendDlgItemMessage(IDC_NOTES_TEXT, EM_SETREADONLY, !IsOwnBoard(), 0);
    SendDlgItemMessage(IDC_NOTES_TEXT, EM_LIMITTEXT, BOARD_LIMIT, 0);
    CString title;
    title.Format("%s's Message Board", m_user && m_user->GetName() ? m_user->GetName() : "");
    SetWindowText(title);
    ShowFields();
    // The own board is shown from the local record; a contact's stored text appears first and is
    // replaced when the reply comes.
    if (!IsOwnBoard())
        RequestBoard();
    return TRUE;
}

void BCNotesDialog::Animate(BOOL on)
{
    if (on)
        SendDlgItemMessage(IDC_NOTES_ANIMATION, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    else
        SendDlgItemMessage(IDC_NOTES_ANIMATION, ACM_STOP, 0, 0);
}

void BCNotesDialog::RequestBoard()
{
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    Animate(TRUE);
    RequestGetNotes(m_user->GetUin(), this);
}

void BCNotesDialog::OnTextChanged()
{
    if (IsOwnBoard())
        m_changed = 1;
}

BOOL BCNotesDialog::CanClose()
{
    if (m_subDialog.GetDialog()) {
        // The result is not needed: with a dialog in the slot this refuses, and its pending mark
        // makes OnOK post the close again.
        m_subDialog.RequestClose();
        return FALSE;
    }
    return TRUE;
}

void BCNotesDialog::OnOK()
{
    // The button has three uses: on a contact's board it asks again, on an unchanged own board it
    // closes, and on a changed one it publishes.
    if (!IsOwnBoard()) {
        RequestBoard();
        return;
    }
    if (!m_changed) {
        PostMessage(WM_CLOSE);
        return;
    }
    // From level 20 up, publishing first asks through the connect dialog, and any result but IDOK
    // leaves the edit unsent with m_changed still set.
    if (g_owner->m_preferences.m_securityLevel >= 20) {
        BCConnectDialog password(g_owner->GetName(), nullptr, 0, 61506, 61507, 0, 0, this);
        INT_PTR answer = RunSubDialog(password);
        if (m_subDialog.IsClosePending()) {
            PostMessage(B_MSG_CLOSE_WINDOW);
            return;
        }
        if (answer != IDOK)
            return;
    }
    CString typed;
    GetDlgItemText(IDC_NOTES_TEXT, typed);
    const char* start = typed;
    // Only leading blanks and line breaks are dropped: "\r\n Hi " becomes "Hi ". The pointer runs
    // inside typed, so typed must not change before the copy is made.
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;
    CString text(start);
    if (!ValidateTextField(text, 61273, BOARD_LIMIT, 0, this))
        return;
    // Cleared only after the text has passed validation, so a refused text is still an edit for
    // the next OK.
    m_changed = 0;
    m_published = text;
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDC_NOTES_TEXT)->EnableWindow(FALSE);
    Animate(TRUE);
    RequestUpdateNotes(text, this);
}

LRESULT BCNotesDialog::OnBoardReply(WPARAM code, LPARAM packet)
{
    // The packet arrives as a raw pointer in LPARAM and is owned from here on, so the early
    // returns free it too.
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    Animate(FALSE);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    if (code != 114 || !reply) {
        ShowConnectionError(int(code), this);
        return 0;
    }
    char* text = nullptr;
    try {
        // The fields are read in the order of the reply, and all of them before the record is
        // touched, so a short reply leaves the contact unchanged. For a contact in state 0 no
        // address is read and the stored one stays.
        reply->Seek(0);
        text = reply->ReadNewString();
        int32_t updated = reply->ReadInt();
        int32_t lastLogin = reply->ReadInt();
        uint32_t address = m_user->GetState() != 0 ? uint32_t(reply->ReadInt()) : m_user->m_ip;
        m_user->SetBoardText(text);
        m_user->m_details.m_boardUpdated.SetTime(updated);
        m_user->m_details.m_lastLogin.SetTime(lastLogin);
        m_user->m_ip = address;
    } catch (...) {
        // Still null if the string itself could not be read, which delete[] accepts.
        delete[] text;
        ShowConnectionError(SHORT_REPLY, this);
        return 0;
    }
    delete[] text;
    FillFields();
    ShowFields();
    // A contact found as a transient user is updated in memory but not saved.
    if (FindTransientUser(m_user->GetUin()) != m_user)
        SaveUserRecord(m_user, 0);
    return 0;
}

LRESULT BCNotesDialog::OnUpdateReply(WPARAM code, LPARAM)
{
    Animate(FALSE);
    SetDlgItemText(IDOK, "Done");
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDC_NOTES_TEXT)->EnableWindow(TRUE);
    if (code != 114) {
        ShowConnectionError(int(code), this);
        return 0;
    }
    // The record takes the text that was sent, not what the field holds now.
    g_owner->SetBoardText(m_published);
    g_owner->m_details.m_boardUpdated.SetFromTime();
    CoreLinks().SaveOwnerPrefsGroup(14);
    return 0;
}

LRESULT BCNotesDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    Animate(FALSE);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    // Serves both kinds of request, so both controls are enabled; a contact's text stays
    // read-only, as that is a separate setting.
    GetDlgItem(IDC_NOTES_TEXT)->EnableWindow(TRUE);
    ShowConnectionError(int(code), this);
    return 0;
}
