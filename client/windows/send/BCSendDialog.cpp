// The send dialogs' common flow: checks before sending, the result and the
// peer's answer, the "Can't Send" choice, the notices and the close.
#include "BCSendDialog.h"

#include "BCAwayNoticeDialog.h"
#include "BCChoiceDialog.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "PeerRequests.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "Validation.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include <commctrl.h>
#include <memory>

// The common path starts at the Send button: SendSingle validates, prepares and calls the virtual
// Send, which starts a request and leaves its sequence number. OnResult and OnPeerAnswer accept
// only messages carrying that number while m_sending is set. Failures, including ones found before
// anything was sent, arrive as posted B_WM_TRANSFER_COMMAND messages and end in the "Can't Send"
// choice; answers end in HandleAnswer, which closes the dialog or sends again.
BEGIN_MESSAGE_MAP(BCSendDialog, BCDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_SEND_DETAILS, OnDetails)
    ON_BN_CLICKED(IDC_SEND_SEND, OnSendCommand)
    ON_BN_CLICKED(IDC_SEND_LATER, OnLaterBox)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnResult)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
    ON_MESSAGE(BC_MSG_PEER_ANSWER, OnPeerAnswer)
END_MESSAGE_MAP()

namespace {

enum CantSendAction { ACTION_CANCEL, ACTION_THRU_SERVER, ACTION_LATER, ACTION_RETRY };

// The buttons of the four columns, in answer order; null hides a button.
struct CantSendColumn {
    const char* buttons[4];
    // Entry i is the action for answer i + 1. Slots without a button hold ACTION_CANCEL, and a
    // hidden first button still takes up its number, so Retry in the last column is answer 2.
    CantSendAction actions[4];
};
// offer-server and not transient, offer-server and transient, neither,
// transient only. A transient recipient never gets "Send Later".
const CantSendColumn kColumns[4] = {
    {{"Send Thru Server", "Send Later", "Retry", "Cancel"},
     {ACTION_THRU_SERVER, ACTION_LATER, ACTION_RETRY, ACTION_CANCEL}},
    {{"Send Thru Server", "Retry", "Cancel", nullptr},
     {ACTION_THRU_SERVER, ACTION_RETRY, ACTION_CANCEL, ACTION_CANCEL}},
    {{"Send Later", "Retry", "Cancel", nullptr}, {ACTION_LATER, ACTION_RETRY, ACTION_CANCEL, ACTION_CANCEL}},
    {{nullptr, "Retry", "Cancel", nullptr}, {ACTION_CANCEL, ACTION_RETRY, ACTION_CANCEL, ACTION_CANCEL}},
};

// Without the server offer and with a transient recipient the index is 2 + 1 = 3, which leaves
// Retry and Cancel.
const CantSendColumn& ColumnFor(int offerServer, bool transient)
{
    return kColumns[(offerServer ? 0 : 2) + (transient ? 1 : 0)];
}

// For a code without its own text this returns 0, and AskCantSend then shows an empty reason.
UINT ReasonTextId(int code)
{
    switch (code) {
    case 110:
        return 61239;
    case 113:
        return 61305;
    case 122:
        return 61304;
    case 125:
        return 61241;
    case 126:
        return 61243;
    case 142:
        return 61309;
    default:
        return 0;
    }
}

CString ResourceText(UINT id) { return CString(LoadResourceText(id).c_str()); }

CString Formatted(UINT id, const char* value)
{
    CString text;
    text.Format(ResourceText(id), value ? value : "");
    return text;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

BCPreferences* Preferences() { return g_owner ? &g_owner->m_preferences : nullptr; }

} // namespace

BCSendDialog::BCSendDialog(BCContact* contact, int32_t kind, int32_t onlineOnly, UINT templateId, UINT helpId,
                           int32_t value, CWnd* parent)
    : BCDialog(contact, templateId, GetSharedImageList() ? GetIcon(GetEventIconIndex(kind)) : nullptr,
               GetEventKindName(kind), helpId, parent),
      m_mode(contact && contact->GetState() == 0 ? SEND_MODE_DIRECT : SEND_MODE_SERVER),
      m_statusFlags(contact ? contact->m_statusFlags : 0), m_leaveMessage(value), m_onlineOnly(onlineOnly),
      m_kind(kind), m_contact(contact)
{
    // Done in the body because IsTransient reads m_contact, which has to be initialised first.
    // Being online-only keeps HandleFailure from offering the server for such a recipient.
    if (IsTransient())
        m_onlineOnly = 1;
}

BCSendDialog::~BCSendDialog() = default;

// Compares the objects and not just the UINs: another contact object with the same number does not
// count as transient.
bool BCSendDialog::IsTransient() const { return m_contact && FindTransientUser(m_contact->GetUin()) == m_contact; }

CString BCSendDialog::KindName() const { return CString(OrEmpty(GetEventKindName(m_kind))); }

INT_PTR BCSendDialog::DoModal()
{
    // OnClose books the event time from this moment. CreateModeless does the same, so both ways of
    // opening are counted once per showing.
    m_shownTime = uint32_t(BCClock::Seconds());
    if (BCPreferences* prefs = Preferences())
        prefs->CountEvent(m_kind);
    return BCDialog::DoModal();
}

BOOL BCSendDialog::CreateModeless(UINT dialogId)
{
    m_shownTime = uint32_t(BCClock::Seconds());
    if (BCPreferences* prefs = Preferences())
        prefs->CountEvent(m_kind);
    return BCDialog::CreateModeless(dialogId);
}

BOOL BCSendDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    if (GetDlgItem(IDC_SEND_TEXT)) {
        m_edit.SubclassDlgItem(IDC_SEND_TEXT, this);
        m_edit.m_sendButtonId = IDC_SEND_SEND;
    }
    ShowRecipient();

    HWND animation = ::GetDlgItem(m_hWnd, IDC_SEND_ANIMATION);
    if (animation) {
        ::SendMessageA(animation, ACM_OPENA, WPARAM(AfxGetResourceHandle()), LPARAM(MAKEINTRESOURCEA(105)));
        RECT edit{}, send{}, own{};
        HWND editWindow = ::GetDlgItem(m_hWnd, IDC_SEND_TEXT);
        HWND sendWindow = ::GetDlgItem(m_hWnd, IDC_SEND_SEND);
        if (editWindow && sendWindow) {
            ::GetWindowRect(editWindow, &edit);
            ::GetWindowRect(sendWindow, &send);
            ::GetWindowRect(animation, &own);
            // Puts the animation's right edge on the text field's and its bottom on the Send
            // button's. With the field ending at 400 and an animation 60 wide, x is 340. The
            // values are screen coordinates and must be converted, since SetWindowPos places a
            // child in its parent's client area.
            POINT corner{edit.right - (own.right - own.left), send.bottom - (own.bottom - own.top)};
            ::ScreenToClient(m_hWnd, &corner);
            ::SetWindowPos(animation, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    if (GetDlgItem(IDC_SEND_LATER)) {
        if (IsTransient()) {
            // In server mode, a modeless dialog that is online-only, or whose owner is not
            // connected, can only send later, so the box is ticked and locked.
            GetDlgItem(IDC_SEND_LATER)->EnableWindow(FALSE);
        } else if (!IsModal() && m_mode == SEND_MODE_SERVER
                   && (m_onlineOnly || g_connectionState != CONNECTION_ONLINE)) {
            CheckDlgButton(IDC_SEND_LATER, BST_CHECKED);
            GetDlgItem(IDC_SEND_LATER)->EnableWindow(FALSE);
        }
    }
    // Has to follow the block above, because the title depends on whether the box is ticked.
    UpdateTitle();
    return TRUE;
}

void BCSendDialog::ShowRecipient()
{
    auto show = [this](int id, const char* text) {
        // A null text clears the field, while an empty one is shown as "Not Entered".
        if (GetDlgItem(id))
            SetDlgItemText(id, !text ? "" : *text ? text : "Not Entered");
    };
    show(IDC_SEND_UIN, m_contact ? m_contact->m_uinText : nullptr);
    show(IDC_SEND_NICK, m_contact ? m_contact->m_nick : nullptr);
    show(IDC_SEND_EMAIL, m_contact ? m_contact->m_email : nullptr);
}

void BCSendDialog::UpdateTitle()
{
    CString kind = KindName();
    bool later = GetDlgItem(IDC_SEND_LATER) && IsDlgButtonChecked(IDC_SEND_LATER);
    // A ticked later box decides the title before the mode does.
    CString title = Formatted(later ? 61410 : m_mode == SEND_MODE_DIRECT ? 61307 : 61308, kind);
    // The status suffix is added in direct mode only, and do-not-disturb wins when both flags are
    // set. The flags are the dialog's own copy, taken when it was built and extended by
    // HandleAnswer.
    if (m_mode == SEND_MODE_DIRECT) {
        if (m_statusFlags & STATUS_DND)
            title += ResourceText(61450);
        else if (m_statusFlags & STATUS_AWAY)
            title += ResourceText(61391);
    }
    SetWindowText(title);
}

int32_t BCSendDialog::GetLaterMode()
{
    return GetDlgItem(IDC_SEND_LATER) && IsDlgButtonChecked(IDC_SEND_LATER) ? 3 : 0;
}

void BCSendDialog::EnableLaterOptions(BOOL on)
{
    if (CWnd* later = GetDlgItem(IDC_SEND_LATER))
        later->EnableWindow(on);
}

void BCSendDialog::OnPeerAccepted(BCEvent*) {}

void BCSendDialog::EnableControls(BOOL on)
{
    for (int id : {IDC_SEND_SEND, IDC_SEND_DETAILS, IDC_SEND_TEXT})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    EnableLaterOptions(on);
}

CString BCSendDialog::GetText()
{
    CString text;
    if (GetDlgItem(IDC_SEND_TEXT))
        GetDlgItemText(IDC_SEND_TEXT, text);
    return text;
}

// Starts no request itself. Overrides call this first, then make their request and pass its number
// to TakeSequence. Mode and flags are kept because Retry repeats the send with them, and the title
// is redone only when one of them changed, as when a direct send goes over to the server.
void BCSendDialog::Send(BCContact*, int32_t mode, uint32_t flags)
{
    bool changed = mode != m_mode || flags != m_flags;
    m_mode = mode;
    m_flags = flags;
    if (changed)
        UpdateTitle();
    EnableControls(FALSE);
    StartAnimation();
    m_sending = 1;
}

void BCSendDialog::TakeSequence(int sequence)
{
    SetSequence(sequence);
    // A sequence of 0 means that no request was started. The failure is posted and not handled
    // here, so that Send can return before the "Can't Send" dialog opens; its 0 matches the
    // sequence just stored.
    if (sequence == 0)
        PostMessage(B_WM_TRANSFER_COMMAND, SEND_NOT_CONNECTED, 0);
}

BOOL BCSendDialog::ValidateEditText(const char* fieldName, int limit)
{
    CString text;
    GetDlgItemText(IDC_SEND_TEXT, text);
    // m_text receives the trimmed text even when the check below fails, so it is ready to send
    // only after TRUE.
    m_text = TrimLeadingBlanks(text);
    return ValidateTextBuffer(m_text, fieldName, limit, 0, this) ? TRUE : FALSE;
}

void BCSendDialog::AbortSend()
{
    // Cleared before the close is posted, so that OnClose does not ask whether to cancel.
    m_sending = 0;
    PostMessage(WM_CLOSE);
}

BOOL BCSendDialog::CanClose()
{
    // With a sub-dialog still open, that one is asked to close and this dialog stays for now.
    if (m_detailsDialog || m_subDialog.GetDialog()) {
        m_subDialog.RequestClose();
        return FALSE;
    }
    return TRUE;
}

void BCSendDialog::SetOwner(BCContact* owner) { BCDialog::SetOwner(owner); }

void BCSendDialog::StartAnimation()
{
    if (HWND animation = ::GetDlgItem(m_hWnd, IDC_SEND_ANIMATION)) {
        ::ShowWindow(animation, SW_SHOWNA);
        ::SendMessageA(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    }
}

void BCSendDialog::StopAnimation()
{
    if (HWND animation = ::GetDlgItem(m_hWnd, IDC_SEND_ANIMATION))
        ::SendMessageA(animation, ACM_STOP, 0, 0);
}

void BCSendDialog::RestoreIfMinimised()
{
    if (::IsIconic(m_hWnd))
        ShowWindow(SW_RESTORE);
}

// While the nested dialog runs, m_modalDialog lets HandleFailure close it from a message handler.
// The pointer is to the caller's object, so it must be reset as soon as the dialog returns.
INT_PTR BCSendDialog::RunModalOver(BCDialog& dialog)
{
    m_modalDialog = &dialog;
    INT_PTR answer = RunSubDialog(dialog);
    m_modalDialog = nullptr;
    return answer;
}

void BCSendDialog::OnSendCommand() { SendSingle(); }

void BCSendDialog::SendSingle()
{
    // Validate comes first because it fills m_text in the dialogs with a text field; PrepareSend
    // may then show its own message and stop the send.
    if (!Validate())
        return;
    GetLaterMode();
    m_laterMode = 0;
    if (!PrepareSend())
        return;
    if ((m_mode == SEND_MODE_DIRECT || m_onlineOnly) && m_contact->GetState() != 0) {
        // Gone off line since the dialog opened: nothing is sent.
        m_sending = 1;
        EnableControls(FALSE);
        PostMessage(B_WM_TRANSFER_COMMAND, 113, LPARAM(GetSequence()));
        return;
    }
    // With an away text already known for a do-not-disturb contact, the notice is shown before
    // sending. OfferDndNotice does the sending itself with the flags chosen there, hence the
    // return without a Send; if it sent nothing, the dialog closes.
    if ((m_statusFlags & STATUS_DND) && m_contact->m_awayText && *m_contact->m_awayText) {
        if (!OfferDndNotice())
            PostMessage(WM_CLOSE);
        return;
    }
    Send(m_contact, m_mode, EVENT_FLAG_ORDINARY);
}

BOOL BCSendDialog::CheckReachable(BOOL versionTest)
{
    // The tests count only for immediate sends. SendSingle sets m_laterMode to 0 before
    // PrepareSend, so single sends do go through them.
    if (m_laterMode != 0)
        return TRUE;
    if (versionTest && !IsSameNetwork(m_contact)) {
        ShowConnectionError(141, this);
        return FALSE;
    }
    if (m_contact->m_connectionType == 6) {
        ShowConnectionError(146, this);
        return FALSE;
    }
    return TRUE;
}

void BCSendDialog::CancelOutstandingRequest()
{
    // Only a direct request that has a sequence number can be withdrawn from the peer. The test of
    // m_sending means callers must cancel before they clear it.
    if (m_sending && m_sequence && m_mode == SEND_MODE_DIRECT && m_contact)
        CancelPeerRequest(m_contact, GetSequence(), uint16_t(m_kind));
}

void BCSendDialog::OnLaterBox()
{
    UpdateTitle();
    // A box that is ticked but locked does not count, so the radio buttons stay disabled when
    // later sending was forced.
    BOOL ticked = IsDlgButtonChecked(IDC_SEND_LATER) && GetDlgItem(IDC_SEND_LATER)->IsWindowEnabled();
    for (int id : {IDC_SEND_ANY_STATUS, IDC_SEND_ONLINE_ONLY})
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(ticked);
}

LRESULT BCSendDialog::OnResult(WPARAM code, LPARAM sequence)
{
    // Drops results of earlier attempts. The number is narrowed to 16 bits for the comparison.
    if (!m_sending || int16_t(sequence) != GetSequence())
        return 0;
    // Code 114 ends the send only in server mode or for connection type 6. Otherwise m_sending
    // stays set, so that OnPeerAnswer will accept the answer still to come.
    if (code == 114) {
        if (m_mode == SEND_MODE_SERVER || m_contact->m_connectionType == 6) {
            StopAnimation();
            m_sending = 0;
            PostMessage(WM_CLOSE);
            if (BCPreferences* prefs = Preferences())
                prefs->CountEventSecond(m_kind);
        }
        // A direct request waits for the peer's own answer.
        return 0;
    }
    HandleFailure(int(code));
    return 0;
}

void BCSendDialog::HandleFailure(int code)
{
    RestoreIfMinimised();
    StopAnimation();
    m_sending = 0;
    // A Hold or notice dialog still open over this one is told to close before the choice appears.
    if (m_modalDialog)
        m_modalDialog->PostMessage(B_MSG_CLOSE_WINDOW);
    // The same value goes to AskCantSend and to ColumnFor below; if they differed, the buttons
    // shown and the actions taken would come from different columns.
    int offerServer = m_mode == SEND_MODE_DIRECT && !m_onlineOnly;
    int answer = AskCantSend(code, offerServer);
    // A close requested while the choice was open is carried out now, and the answer is dropped.
    if (CloseDeferred()) {
        PostMessage(B_MSG_CLOSE_WINDOW);
        return;
    }
    const CantSendColumn& column = ColumnFor(offerServer, IsTransient());
    // In a direct send that may use the server, answer 3 is Retry; in an online-only one it is
    // Cancel. Anything outside 1 to 4 counts as Cancel.
    CantSendAction action = answer >= 1 && answer <= 4 ? column.actions[answer - 1] : ACTION_CANCEL;
    switch (action) {
    case ACTION_THRU_SERVER:
        Send(m_contact, SEND_MODE_SERVER, EVENT_FLAG_ORDINARY);
        break;
    case ACTION_RETRY:
        // Calls Send directly, without Validate or PrepareSend, so the data they prepared must
        // still be in place.
        Send(m_contact, m_mode, m_flags);
        break;
    case ACTION_LATER:
        if (BCEvent* event = CreateEvent())
            StoreOutgoingEvent(event, m_contact, m_mode == SEND_MODE_DIRECT ? 3 : 2);
        PostMessage(WM_CLOSE);
        break;
    case ACTION_CANCEL:
        // Cancel gives up the attempt, not the dialog: it stays open with its text and can be sent
        // again.
        EnableControls(TRUE);
        break;
    }
}

int BCSendDialog::AskCantSend(int code, int offerServer)
{
    CString caption;
    if (m_onlineOnly)
        caption.Format("Can't Send %s", (const char*)KindName());
    else
        caption.Format("Can't Send %s %s", m_mode == SEND_MODE_SERVER ? "Offline" : "Online", (const char*)KindName());
    UINT textId = ReasonTextId(code);
    CString text = textId ? ResourceText(textId) : CString();
    const CantSendColumn& column = ColumnFor(offerServer, IsTransient());
    BCChoiceDialog choice(m_contact, caption, text, column.buttons[0], column.buttons[1], column.buttons[2],
                          column.buttons[3], this);
    return int(RunModalOver(choice));
}

LRESULT BCSendDialog::OnRequestsAborted(WPARAM, LPARAM)
{
    // Turned into an ordinary 113 result with the current sequence, so HandleFailure deals with
    // it. With the later box ticked the abort is ignored.
    if (m_sending && !(GetDlgItem(IDC_SEND_LATER) && IsDlgButtonChecked(IDC_SEND_LATER))) {
        StopAnimation();
        PostMessage(B_WM_TRANSFER_COMMAND, 113, LPARAM(GetSequence()));
    }
    return 0;
}

LRESULT BCSendDialog::OnPeerAnswer(WPARAM, LPARAM answer)
{
    // The message hands over ownership of the event, so it is freed on each path, also when it is
    // stale. Handlers may use it only during the call.
    std::unique_ptr<BCEvent> owned(reinterpret_cast<BCEvent*>(answer));
    if (!owned || !m_sending || int16_t(owned->m_sequence) != GetSequence())
        return 0;
    HandleAnswer(owned.get());
    return 0;
}

void BCSendDialog::HandleAnswer(BCEvent* answer)
{
    int32_t status = answer->m_outcome;
    const char* text = OrEmpty(answer->GetText());
    // Status 13 is not final: m_sending and the sequence are kept so that the real answer is still
    // accepted. Messages go on being handled while Hold is open, so a second 13 can arrive then;
    // it only replaces the text.
    if (status == 13) {
        RestoreIfMinimised();
        if (m_holdDialog) {
            m_holdDialog->SetMessage(text);
            return;
        }
        BCChoiceDialog hold(m_contact, "Hold", text, "Wait", "Cancel", nullptr, nullptr, this);
        m_holdDialog = &hold;
        m_holdShown = 1;
        INT_PTR choice = RunModalOver(hold);
        m_holdDialog = nullptr;
        m_holdShown = 0;
        if (CloseDeferred()) {
            PostMessage(B_MSG_CLOSE_WINDOW);
            return;
        }
        // Answer 1 is Wait, which leaves the request running. Any other answer ends the send and
        // closes the dialog.
        if (choice != 1) {
            StopAnimation();
            m_sending = 0;
            PostMessage(WM_CLOSE);
        }
        return;
    }
    // Cleared before the boxes below, which handle messages while they are open and could
    // otherwise let the same answer in twice. It must also come before OfferDndNotice, whose new
    // Send sets these fields again.
    m_sequence = 0;
    m_sending = 0;
    StopAnimation();
    bool stays = false;
    switch (status) {
    case 1:
        RestoreIfMinimised();
        ShowMessageText(*text ? text : (const char*)ResourceText(61338), ResourceText(61337), MB_ICONEXCLAMATION, this);
        break;
    case 4:
        RestoreIfMinimised();
        // With m_leaveMessage set, no notice is offered and the away flag is left alone; the
        // dialog just closes.
        if (!m_leaveMessage) {
            m_contact->SetStatusFlags(m_contact->m_statusFlags | STATUS_AWAY);
            m_statusFlags |= STATUS_AWAY;
            if (m_contact->m_options.showAwayMessage)
                OfferAwayNotice(text);
        }
        break;
    case 12:
        break;
    case 9:
    case 10:
        RestoreIfMinimised();
        m_contact->SetAwayText(text);
        // OfferDndNotice reads this value to tell 9 from 10, so it has to be stored before the
        // call. The result is true when the event was sent again, and the dialog then stays for
        // the new answer.
        m_contact->m_extraValue = status;
        stays = OfferDndNotice();
        break;
    default:
        // Reset before the call so that only this OnPeerAccepted can ask, by setting the flag, for
        // the dialog to stay.
        m_staysAfterAnswer = FALSE;
        OnPeerAccepted(answer);
        stays = m_staysAfterAnswer;
        break;
    }
    // The window may already be gone after the nested boxes, in which case there is nothing left
    // to close.
    if (stays || !m_hWnd)
        return;
    if (CloseDeferred())
        PostMessage(B_MSG_CLOSE_WINDOW);
    else
        PostMessage(WM_CLOSE);
}

bool BCSendDialog::OfferDndNotice()
{
    // Outcome 9 selects the texts and flag for the urgent choice, and other values the plain one.
    bool urgent = m_contact->m_extraValue == 9;
    CString explanation = ResourceText(urgent ? 61447 : 61469), label = ResourceText(61446),
            first = ResourceText(61449), second = ResourceText(61445), title = ResourceText(61448);
    BCAwayNoticeTexts texts{explanation, label, first, second, title, 1, urgent ? 1 : 0};
    BCAwayNoticeDialog notice(m_contact, m_contact->m_awayText, GetSharedImageList() ? GetIcon(59) : nullptr, texts,
                              this);
    INT_PTR answer = RunModalOver(notice);
    // A close requested while the notice was open wins over the answer, so nothing is sent from a
    // dialog about to go.
    if (CloseDeferred())
        return false;
    if (answer == 1)
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_KEEP_IN_INBOX);
    else if (answer == 3)
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_URGENT);
    else
        return false;
    return true;
}

void BCSendDialog::OfferAwayNotice(const char* text)
{
    CString explanation = ResourceText(61443), label = ResourceText(61442), first = ResourceText(61441),
            title = ResourceText(61444);
    BCAwayNoticeTexts texts{explanation, label, first, nullptr, title, m_kind != EVENT_MESSAGE ? 1 : 0, 1};
    BCAwayNoticeDialog notice(m_contact, text, GetSharedImageList() ? GetIcon(24) : nullptr, texts, this);
    INT_PTR answer = RunModalOver(notice);
    // Stored before the answer is looked at, so the "don't show again" mark counts whichever
    // button closed the notice.
    m_contact->m_options.showAwayMessage = notice.m_dontShowAgain ? 0 : 1;
    if (answer == 1 && !CloseDeferred()) {
        BCOpenerRequest request;
        request.user = m_contact;
        request.kind = KIND_SEND_MESSAGE;
        request.templateId = IDD_SEND_MESSAGE;
        request.value = 1;
        OpenOrActivate(m_contact, KIND_SEND_MESSAGE, WINDOW_NO_SUBKEY, request);
    }
}

void BCSendDialog::OnDetails()
{
    // The user-details window is the openers table's; the dialog shows the
    // recipient again once it is back.
    OpenUserInfo(m_contact, 0);
    ShowRecipient();
}

void BCSendDialog::OnClose()
{
    if (m_sending) {
        // The question below handles messages while it is open, so a further close request can
        // arrive; it is ignored instead of asking twice.
        if (m_cancelAsked)
            return;
        m_cancelAsked = 1;
        CString text = Formatted(61306, KindName());
        if (ShowMessageText(text, "Warning", MB_YESNO | MB_ICONEXCLAMATION, this) != IDYES) {
            m_cancelAsked = 0;
            return;
        }
    }
    // Closing can be requested more than once before the window goes. The guard keeps the cancel
    // and the time booking to a single run, while the base OnClose is called each time.
    if (!m_closing) {
        m_closing = 1;
        // Must come before m_sending is cleared, or the open request would not be withdrawn.
        CancelOutstandingRequest();
        m_sending = 0;
        StopAnimation();
        if (BCPreferences* prefs = Preferences())
            prefs->AddEventTime(m_kind, time_t(m_shownTime));
    }
    BCDialog::OnClose();
}
