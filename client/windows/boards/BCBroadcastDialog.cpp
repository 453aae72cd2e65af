// The broadcast's fields, checks, request and reply.
#include "BCBroadcastDialog.h"

#include "BCChoiceDialog.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BoardDialogIds.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "LinkSafety.h"
#include "MessageBoxes.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "Validation.h"
#include <commctrl.h>

// Collects a message and its audience, sends it as one request and waits for the reply with the
// inputs locked. OnSend starts the request and sets m_sending; OnReply takes the result only while
// that flag is set, then closes the dialog or offers a retry through the sub-dialog slot. An
// aborted request is turned into a failed reply, so each failure takes the same path. A retry
// reads the controls afresh.
BEGIN_MESSAGE_MAP(BCBroadcastDialog, BCDialog)
    ON_BN_CLICKED(IDC_BROADCAST_ALL, OnAllUsers)
    ON_BN_CLICKED(IDC_BROADCAST_DEPARTMENT, OnDepartment)
    ON_BN_CLICKED(IDC_BROADCAST_WITH_LINK, OnWithLink)
    ON_BN_CLICKED(IDC_BROADCAST_SEND, OnSend)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

namespace {

constexpr int MESSAGE_LIMIT = 2000;
constexpr int FIELD_LIMIT = 100;
// The general failure text, for a code that names no string.
constexpr UINT GENERAL_FAILURE = 61243;

// Four codes have a text of their own, for example 113 gives 61305. Other codes are tried as
// string ids themselves, and OnReply falls back to the general text when nothing loads.
UINT FailureTextId(int code)
{
    switch (code) {
    case 110:
        return 61239;
    case 113:
        return 61305;
    case 125:
        return 61241;
    case 126:
        return 61243;
    default:
        return UINT(code);
    }
}

} // namespace

BCBroadcastDialog::BCBroadcastDialog(CWnd* parent)
    : BCDialog(g_owner, IDD_BROADCAST, GetSharedImageList() ? GetIcon(84) : nullptr, "Broadcast", 0, parent)
{
}

BOOL BCBroadcastDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    // CheckDlgButton sends no click notification, so the state of the dependent controls is set by
    // hand further down.
    CheckDlgButton(IDC_BROADCAST_ANY_USERS, BST_CHECKED);
    CheckDlgButton(IDC_BROADCAST_ALL, BST_CHECKED);
    SendDlgItemMessage(IDC_BROADCAST_ANIMATION, ACM_OPENA, WPARAM(AfxGetResourceHandle()),
                       LPARAM(MAKEINTRESOURCEA(105)));
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_BROADCAST_DEPARTMENTS));
    if (g_owner) {
        const kivclient::BCDepartmentList& departments = g_owner->m_preferences.m_departmentInfo.m_departments;
        for (int i = 0; i < departments.GetCount(); ++i) {
            const kivclient::BCDepartment* department = departments.At(i);
            // A sorted list may insert the name anywhere, so the department code goes to the row
            // that AddString returned, not to row i.
            int row = list->AddString(department->name ? department->name : "");
            list->SetItemData(row, DWORD_PTR(department->code));
        }
    }
    list->SetCurSel(1);
    list->EnableWindow(FALSE);
    SendDlgItemMessage(IDC_BROADCAST_MESSAGE, EM_LIMITTEXT, MESSAGE_LIMIT, 0);
    for (int id : {IDC_BROADCAST_SUBJECT, IDC_BROADCAST_LINK, IDC_BROADCAST_BUTTON_TEXT})
        SendDlgItemMessage(id, EM_LIMITTEXT, FIELD_LIMIT, 0);
    OnWithLink();
    return TRUE;
}

void BCBroadcastDialog::OnAllUsers() { GetDlgItem(IDC_BROADCAST_DEPARTMENTS)->EnableWindow(FALSE); }

void BCBroadcastDialog::OnDepartment()
{
    // Reads the button instead of assuming it is checked, because EnableInputs also calls this to
    // restore the list.
    GetDlgItem(IDC_BROADCAST_DEPARTMENTS)->EnableWindow(IsDlgButtonChecked(IDC_BROADCAST_DEPARTMENT));
}

void BCBroadcastDialog::OnWithLink()
{
    BOOL on = IsDlgButtonChecked(IDC_BROADCAST_WITH_LINK);
    GetDlgItem(IDC_BROADCAST_BUTTON_TEXT)->EnableWindow(on);
    GetDlgItem(IDC_BROADCAST_LINK)->EnableWindow(on);
}

void BCBroadcastDialog::EnableInputs(BOOL on)
{
    for (int id : {IDC_BROADCAST_MESSAGE, IDC_BROADCAST_SUBJECT, IDC_BROADCAST_WITH_LINK, IDC_BROADCAST_ANY_USERS,
                   IDC_BROADCAST_ONLINE_ONLY, IDC_BROADCAST_ALL, IDC_BROADCAST_DEPARTMENT, IDC_BROADCAST_SEND})
        GetDlgItem(id)->EnableWindow(on);
    // The link fields and the department list follow their own buttons when the inputs come back;
    // when locking, they are disabled whatever those buttons say.
    if (on) {
        OnWithLink();
        OnDepartment();
    } else {
        for (int id : {IDC_BROADCAST_BUTTON_TEXT, IDC_BROADCAST_LINK, IDC_BROADCAST_DEPARTMENTS})
            GetDlgItem(id)->EnableWindow(FALSE);
    }
}

int BCBroadcastDialog::SendBroadcast()
{
    GetDlgItemText(IDC_BROADCAST_MESSAGE, m_message);
    GetDlgItemText(IDC_BROADCAST_SUBJECT, m_subject);
    GetDlgItemText(IDC_BROADCAST_LINK, m_link);
    GetDlgItemText(IDC_BROADCAST_BUTTON_TEXT, m_buttonText);
    // Stays 0 when the message goes to all users.
    int32_t department = 0;
    if (!IsDlgButtonChecked(IDC_BROADCAST_ALL)) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_BROADCAST_DEPARTMENTS));
        int row = list->GetCurSel();
        // GetCurSel gives -1 when no row is selected, as in an empty list; there is no item data
        // to read then.
        if (row < 0) {
            ShowResourceMessage(61628, 61629, MB_ICONHAND, this);
            return 0;
        }
        department = int32_t(list->GetItemData(row));
    }
    if (!IsDlgButtonChecked(IDC_BROADCAST_WITH_LINK)) {
        // The disabled fields keep their text, so it is dropped here before the checks and the
        // request.
        m_link.Empty();
        m_buttonText.Empty();
    }
    // 0xFE separates the fields in the request.
    if (!ValidateTextBuffer(m_subject, "Message Subject", FIELD_LIMIT, 0, this)
        || !ValidateTextBuffer(m_message, "Message", MESSAGE_LIMIT, 0, this)
        || !ValidateTextBuffer(m_buttonText, "URL Button Text", FIELD_LIMIT, 0, this)
        || !ValidateTextBuffer(m_link, "URL Button Link", FIELD_LIMIT, 0, this))
        return 0;
    // An empty link skips this test, so the message can go out with the link box ticked and no
    // address.
    if (!m_link.IsEmpty() && !IsWebUrl(StripControlChars((const char*)m_link))) {
        ShowMessageText("The URL button link must be a web or FTP address", "Broadcast", MB_ICONHAND, this);
        return 0;
    }
    int kind = IsDlgButtonChecked(IDC_BROADCAST_ONLINE_ONLY) ? 4 : 5;
    m_sequence = RequestBroadcast(kind, department, m_subject, m_message, m_link, m_buttonText, this);
    return 1;
}

void BCBroadcastDialog::OnSend()
{
    // A failed check has already told the user; the inputs stay open and m_sending stays 0.
    if (!SendBroadcast())
        return;
    SendDlgItemMessage(IDC_BROADCAST_ANIMATION, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    EnableInputs(FALSE);
    m_sending = 1;
}

LRESULT BCBroadcastDialog::OnReply(WPARAM code, LPARAM)
{
    // Drops a reply that comes when no request is out, such as an abort notice posted just before
    // the real reply was handled.
    if (!m_sending)
        return 0;
    m_sending = 0;
    SendDlgItemMessage(IDC_BROADCAST_ANIMATION, ACM_STOP, 0, 0);
    if (code == 114) {
        PostMessage(WM_CLOSE);
        return 0;
    }
    // Brings a minimized dialog back so that the retry question can be seen, without taking the
    // focus.
    if (::IsIconic(m_hWnd))
        ShowWindow(SW_SHOWNOACTIVATE);
    CString caption;
    caption.Format("Can't Send %s", GetEventKindName(EVENT_BROADCAST));
    std::string text = LoadResourceText(FailureTextId(int(code)));
    if (text.empty())
        text = LoadResourceText(GENERAL_FAILURE);
    BCChoiceDialog choice(g_owner, caption, text.c_str(), "Retry", "Cancel", nullptr, nullptr, this);
    INT_PTR answer = RunSubDialog(choice);
    // The close request was spent on ending the choice dialog, so it is posted again for this one,
    // and the answer is ignored.
    if (m_subDialog.IsClosePending()) {
        PostMessage(B_MSG_CLOSE_WINDOW);
        return 0;
    }
    if (answer == 1) {
        // Unlocked before sending, because SendBroadcast may refuse a field and the user must then
        // be able to correct it; a successful send locks the inputs again.
        EnableInputs(TRUE);
        OnSend();
    } else {
        PostMessage(WM_CLOSE);
    }
    return 0;
}

LRESULT BCBroadcastDialog::OnRequestsAborted(WPARAM, LPARAM)
{
    if (m_sending)
        PostMessage(B_WM_TRANSFER_COMMAND, 113, 0);
    return 0;
}
