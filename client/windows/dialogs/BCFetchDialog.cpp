// The fetch dialog: request, animation, and what each answer does.
#include "BCFetchDialog.h"

#include "BCAwayNoticeDialog.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCProtocolPacket.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "SmallDialogIds.h"
#include "ZCException.h"
#include <memory>

namespace {

// Sends one request for a user from the constructor, plays an animation while waiting, and lets
// the reply messages end the dialog. The kind picks the request, icon and texts. A peer's answer
// is shown in a notice, and a details reply is written into the user's record. Failures go through
// FailWith, which shows the error and then closes. A modal run ends with 1 only after details have
// arrived; the other endings here give 0.
constexpr int32_t KIND_AWAY = 1000;
constexpr int32_t KIND_BUSY = 1001;
constexpr int REPLY_DONE = 114;
constexpr uint32_t FLAG_PEER_QUERY = 0x100000;
constexpr int DETAIL_LIMIT = 256;

HICON IconFor(int32_t kind) { return GetIcon(kind == KIND_AWAY ? 24 : kind == KIND_BUSY ? 59 : 26); }

} // namespace

BEGIN_MESSAGE_MAP(BCFetchDialog, BCDialog)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnSendResult)
    ON_MESSAGE(BC_MSG_PEER_ANSWER, OnPeerAnswer)
    ON_MESSAGE(BC_MSG_USER_DETAILS_REPLY, OnDetails)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnAborted)
END_MESSAGE_MAP()

BCFetchDialog::BCFetchDialog(BCContact* user, int32_t kind, CWnd* parent)
    : BCDialog(user, IDD_FETCH, IconFor(kind), "FetchUser", 0, parent), m_kind(kind)
{
    // Without a user no request goes out, so no reply to one can end the dialog.
    if (!user)
        return;
    if (kind == WINDOW_KIND_FETCH)
        RequestFetchUser(user->GetUin(), this);
    else
        SendUserEvent(user, uint16_t(kind), "", 0, FLAG_PEER_QUERY, this);
}

BOOL BCFetchDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    m_animation.SubclassDlgItem(IDC_FETCH_ANIMATION, this);
    // The UINT cast picks the overload that loads an animation resource, not a file. Play then
    // runs from frame 0 to the last (-1) and repeats without end (-1) until StopAnimation.
    m_animation.Open(UINT(105));
    m_animation.Play(0, UINT(-1), UINT(-1));
    if (m_kind == KIND_AWAY) {
        SetWindowText("Away Message");
        SetDlgItemText(IDC_FETCH_TEXT, "Retrieving User's Away Message");
    } else if (m_kind == KIND_BUSY) {
        SetWindowText("Busy Message");
        SetDlgItemText(IDC_FETCH_TEXT, "Retrieving User's DND Message");
    }
    return TRUE;
}

void BCFetchDialog::StopAnimation()
{
    // The control has a window only after OnInitDialog has subclassed it, and Stop needs one.
    if (m_animation.m_hWnd)
        m_animation.Stop();
}

void BCFetchDialog::CloseSelf()
{
    // A modal loop must be ended with EndDialog. A modeless dialog gets its close through the
    // queue, so the calling handler can finish first.
    if (IsModal())
        EndDialog(0);
    else
        PostMessage(WM_CLOSE);
}

void BCFetchDialog::FailWith(int code)
{
    StopAnimation();
    ShowConnectionError(code, this);
    CloseSelf();
}

LRESULT BCFetchDialog::OnSendResult(WPARAM code, LPARAM)
{
    // Done before the code is looked at, so a minimised dialog comes back on success too.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    // Code 114 only means that the request went through: the dialog stays open for the answer. Any
    // other code ends it.
    if (int(code) != REPLY_DONE)
        FailWith(int(code));
    return 0;
}

LRESULT BCFetchDialog::OnPeerAnswer(WPARAM, LPARAM answer)
{
    // The message carries ownership of the event, so it is freed on every way out.
    std::unique_ptr<BCEvent> event(reinterpret_cast<BCEvent*>(answer));
    StopAnimation();
    ShowWindow(SW_HIDE);
    bool busy = m_kind == KIND_BUSY;
    BCAwayNoticeTexts texts =
        busy ? BCAwayNoticeTexts{"User is in DND (Do Not Disturb) Mode",
                                 "DND message:",
                                 "Send To Contact List",
                                 "Send Urgent",
                                 "User %s is in DND mode",
                                 0,
                                 0}
             : BCAwayNoticeTexts{
                 "User is in away mode", "Away message:", "Leave a Message", nullptr, "User %s Is Away", 0, 0};
    // Both enable flags are 0, so the notice is given its choices as disabled, and its result is
    // not used. A missing event or text shows as an empty message.
    BCAwayNoticeDialog notice(GetOwnerRecord(), event && event->GetText() ? event->GetText() : "",
                              GetIcon(busy ? 59 : 24), texts, this);
    // The box shows (disabled) the user's own choice from the send dialogs'
    // away notice.
    if (!busy && GetOwnerRecord())
        notice.m_dontShowAgain = GetOwnerRecord()->m_options.showAwayMessage ? 0 : 1;
    // The event is released only after this returns, so its text outlives the notice.
    RunSubDialog(notice);
    event.reset();
    CloseSelf();
    return 0;
}

LRESULT BCFetchDialog::OnDetails(WPARAM code, LPARAM packet)
{
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    StopAnimation();
    if (int(code) != REPLY_DONE || !reply) {
        FailWith(int(code));
        return 0;
    }
    // All five fields are read into locals first. The record is touched only once the whole reply
    // has parsed, so it never ends up half updated.
    char nick[DETAIL_LIMIT], first[DETAIL_LIMIT], last[DETAIL_LIMIT], email[DETAIL_LIMIT];
    uint8_t authorization = 0;
    try {
        reply->Seek(0);
        reply->ReadString(nick, sizeof nick);
        reply->ReadString(first, sizeof first);
        reply->ReadString(last, sizeof last);
        reply->ReadString(email, sizeof email);
        authorization = reply->ReadByte();
    } catch (const ZCException&) {
        // A cut or oversized reply changes nothing.
        FailWith(int(code));
        return 0;
    }
    BCContact* user = GetOwnerRecord();
    if (user) {
        user->SetNick(nick);
        user->SetFirstName(first);
        user->SetLastName(last);
        user->SetEmail(email);
        user->SetAuthorizationMode(authorization);
        SaveUserRecord(user, 1);
    }
    // The modal caller gets 1 and decides what to do with the updated record; only a modeless
    // dialog adds the user to the list itself.
    if (IsModal()) {
        EndDialog(1);
        return 0;
    }
    ShowWindow(SW_HIDE);
    if (user)
        AddUserToListInteractive(user, GetParent(), nullptr, 0);
    // Posted after the add step has returned, so the close is not queued while that step may still
    // be using the parent window.
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT BCFetchDialog::OnAborted(WPARAM code, LPARAM)
{
    FailWith(int(code));
    return 0;
}
