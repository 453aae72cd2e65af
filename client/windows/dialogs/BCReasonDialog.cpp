// The reason dialog's kinds, its two faces and its answers.
#include "BCReasonDialog.h"

#include "DialogFacts.h"
#include "SharedGdiResources.h"
#include "SmallDialogIds.h"
#include "Validation.h"

#include <cstdio>

// Shows either a plain notice or a question with a reason field, chosen from a table. SetKind must
// run before the dialog opens, since OnInitDialog lays out the controls from the title, message
// and mode it stored. The buttons, Enter, Esc and the close box all lead to Finish, which ends a
// modal run with a code or hands that code to the core.
BEGIN_MESSAGE_MAP(BCReasonDialog, BCDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_REASON_REQUEST, OnRequest)
    ON_BN_CLICKED(IDC_REASON_OK, OnNoticeOk)
    ON_BN_CLICKED(3, OnCancelButton)
END_MESSAGE_MAP()

namespace {
// Maps a caller's kind to its texts and to the mode that drives layout and answers. Several kinds
// share a mode: 15 asks for a reason just as 11 does.
struct ReasonKind {
    int kind;
    const char* title;
    const char* message;
    int mode;
};

const ReasonKind kKinds[] = {
    {10, "Add User To Contact List",
     "%s has been added to your Contact List.\nKiv servers will alert you when user is online.", 10},
    {11, "Privacy - User's authorization is required",
     "Can't add %s to your Contact List.\n%s must authorize your request to add him/her.", 11},
    {12, "Add User To Contact List", "%s already exists in your Contact List.", 12},
    {13, "Add User To Address Book", "%s already exists in your Address Book.", 13},
    {14, "Add User To Address Book", "%s has been added to your Address Book.", 14},
    {15, "Resend Request For Authorization From User",
     "%s didn't authorize your request to add him/her to your Contact List.  Enter your reason for asking again", 11},
    {16, "Request For Authorization was sent",
     "Request sent for user's authorization to add him/her to your Contact List.\nYou will be notified of "
     "authorization.",
     10},
    {18, "Request to Remove User !", "%s refused your request to add him/her to your Contact List", 10},
    {23, "User Added To The Ignore List",
     "User successfully added to Ignore List.\nNo events will be received from this user.", 10},
    {24, "User Added To The Ignore List", "The selected user already exists on your Ignore List.", 12},
};

constexpr int CODE_OK_MODAL = 19;
constexpr int CODE_CANCEL = 20;
constexpr int CODE_REQUEST = 21;
} // namespace

BCReasonDialog::BCReasonDialog(BCContact* user, CWnd* parent)
    : BCDialog(user, IDD_REASON, GetIcon(13), nullptr, 89, parent)
{
}

BOOL BCReasonDialog::SetKind(int kind, const char* userName)
{
    const char* name = userName ? userName : "";
    for (const ReasonKind& entry : kKinds) {
        if (entry.kind != kind)
            continue;
        m_title = entry.title;
        char text[512];
        // The name is passed twice because kind 11 uses it twice; messages with fewer %s ignore
        // the rest. Text past 511 characters is cut.
        snprintf(text, sizeof text, entry.message, name, name);
        m_message = text;
        // From here m_kind holds the mode, not the kind asked for: SetKind(18) leaves 10, and
        // GetKind returns that.
        m_kind = entry.mode;
        return TRUE;
    }
    // An unknown kind leaves the earlier title, message and mode in place.
    return FALSE;
}

BOOL BCReasonDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_REASON_MESSAGE, m_message);
    SendDlgItemMessage(IDC_REASON_EDIT, EM_LIMITTEXT, REASON_TEXT_LIMIT);
    bool ask = m_kind == REASON_MODE_ASK;
    for (UINT id : {UINT(IDC_REASON_LABEL), UINT(IDC_REASON_EDIT), UINT(IDC_REASON_REQUEST), 3u})
        GetDlgItem(id)->ShowWindow(ask ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_REASON_OK)->ShowWindow(ask ? SW_HIDE : SW_SHOW);
    if (!ask) {
        // A notice ends 7 pixels below its OK button.
        CRect ok, window, client;
        GetDlgItem(IDC_REASON_OK)->GetWindowRect(&ok);
        GetWindowRect(&window);
        GetClientRect(&client);
        ScreenToClient(&ok);
        // Caption and borders, which SetWindowPos counts but client coordinates do not. With a
        // window 300 high, a client area of 270 and the button's bottom at 80, the new height is
        // 80 + 7 + 30 = 117.
        int frame = window.Height() - client.Height();
        SetWindowPos(nullptr, 0, 0, window.Width(), ok.bottom + 7 + frame, SWP_NOMOVE | SWP_NOZORDER);
        GetDlgItem(IDC_REASON_OK)->SetFocus();
        // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
        // control.
        return FALSE;
    }
    return TRUE;
}

void BCReasonDialog::Finish(int code)
{
    if (IsModal()) {
        EndDialog(code);
        return;
    }
    // The core is told before the window closes, while the owner and m_reason can still be read.
    // Only a request carries a reason; other codes pass null.
    DialogFacts().AuthorizeUserFromDialog(GetOwnerRecord(), code,
                                          code == CODE_REQUEST ? (const char*)m_reason : nullptr);
    BCDialog::OnClose();
}

void BCReasonDialog::OnRequest()
{
    CString text;
    GetDlgItemText(IDC_REASON_EDIT, text);
    text.TrimLeft();
    if (!ValidateTextBuffer(text, "Authorize Reason", REASON_TEXT_LIMIT, 0, this))
        return;
    // Stored before Finish, which reads it. A reason that fails the check never gets here, and the
    // dialog stays open.
    m_reason = text;
    Finish(CODE_REQUEST);
}

// A modal run always answers 19. Modeless, mode 14 gives 22, mode 10 gives 19, and modes 12 and 13
// give 12.
void BCReasonDialog::OnNoticeOk()
{
    if (IsModal())
        Finish(CODE_OK_MODAL);
    else if (m_kind == 14)
        Finish(22);
    else
        Finish(m_kind == REASON_MODE_NOTICE ? CODE_OK_MODAL : 12);
}

void BCReasonDialog::OnCancelButton() { Finish(CODE_CANCEL); }

// Enter: the face's own button.
void BCReasonDialog::OnOK()
{
    if (m_kind == REASON_MODE_ASK)
        OnRequest();
    else
        OnNoticeOk();
}

// Esc is Cancel.
void BCReasonDialog::OnCancel() { Finish(CODE_CANCEL); }

void BCReasonDialog::OnClose()
{
    // Closing a notice of these modes counts as pressing OK; modes 11 and 13 report a cancel.
    if (m_kind == 10 || m_kind == 12 || m_kind == 14)
        OnNoticeOk();
    else
        Finish(CODE_CANCEL);
}
