// The multi-recipient send: the pane, the strip, the pass over the chosen
// recipients and its marks.
#include "BCMultiSendDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCSeparatorItem.h"
#include "BCWarningDialog.h"
#include "ClientMessages.h"
#include "ContactRows.h"
#include "Contacts.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "SendDialogIds.h"
#include "SharedGdiResources.h"
#include <memory>

// Extends the single send to a pass over many recipients, one at a time. StartPass collects the
// chosen UINs into m_toSend and SendNext sends to the one at its head. The answer comes back as a
// message through OnResult, OnPeerAnswer or OnRequestsAborted; Outcome then marks the entry,
// removes the head and calls SendNext again, until FinishPass closes the dialog or offers a retry.
// Until a pass has started in multiple mode, those three handlers hand their messages to the base
// class. m_current and the sequence number tie an answer to the send in progress.
BEGIN_MESSAGE_MAP(BCMultiSendDialog, BCSendDialog)
    ON_BN_CLICKED(IDC_SEND_SEND, OnSendCommand)
    ON_BN_CLICKED(IDC_SEND_M, OnMButton)
    ON_BN_CLICKED(IDC_SEND_MULTIPLE, OnMultipleButton)
    ON_BN_CLICKED(IDC_SEND_RETRY, OnRetry)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnResult)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
    ON_MESSAGE(BC_MSG_PEER_ANSWER, OnPeerAnswer)
    ON_MESSAGE(BC_MSG_LIST_STATE_CHANGED, OnContactStateChanged)
    ON_MESSAGE(BC_MSG_ADDRESS_USER_DELETED, OnContactRemoved)
    ON_MESSAGE(BC_MSG_ADDRESS_NODE_ADDED, OnContactAdded)
END_MESSAGE_MAP()

namespace {

// The row marks: the outcome's mark plus the finished bit.
constexpr int32_t MARK_SENDING = ENTRY_SENDING | ENTRY_LOCKED;

CString Formatted(UINT id, const char* value)
{
    CString text;
    text.Format(LoadResourceText(id).c_str(), value ? value : "");
    return text;
}

} // namespace

// A null contact or the owner himself leaves m_single null, and OnInitDialog then sets a dialog
// that is neither modal nor transient to multiple recipients for good.
BCMultiSendDialog::BCMultiSendDialog(BCContact* contact, int32_t kind, UINT templateId, UINT helpId, int32_t value,
                                     CWnd* parent)
    : BCSendDialog(contact, kind, 0, templateId, helpId, value, parent),
      m_single(contact && contact != g_owner ? contact : nullptr)
{
}

BOOL BCMultiSendDialog::OnInitDialog()
{
    BCSendDialog::OnInitDialog();
    RECT window{}, group{}, status{};
    GetWindowRect(&window);
    GetDlgItem(IDC_SEND_GROUP)->GetWindowRect(&group);
    GetDlgItem(IDC_SEND_STATUS)->GetWindowRect(&status);
    // Taken before anything is hidden, as these are the amounts ShowPane and ShowStrip later add
    // and remove. With the window's right edge at 600 and the group's left at 400, the pane is 201
    // wide.
    m_paneWidth = window.right - group.left + 1;
    m_stripHeight = window.bottom - status.top + 1;

    // The picker is made in place of the template's list, so that it is
    // created as the contact list it is.
    CWnd* placeholder = GetDlgItem(IDC_SEND_RECIPIENTS);
    RECT listRect{};
    placeholder->GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    placeholder->DestroyWindow();
    // With owner drawing and no LBS_HASSTRINGS, LBS_SORT asks for the order through WM_COMPAREITEM
    // instead of comparing texts.
    m_recipients.CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", nullptr,
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWVARIABLE | LBS_SORT
                              | LBS_NOTIFY,
                          listRect, this, IDC_SEND_RECIPIENTS);

    ShowPane(FALSE);
    ShowStrip(FALSE);
    EnableLaterOptions(FALSE);
    CheckDlgButton(IDC_SEND_ANY_STATUS, BST_CHECKED);
    m_mButton.SubclassDlgItem(IDC_SEND_M, this);
    m_mButton.SetImage(1, GetSharedImageList(), GetEventIconIndex(EVENT_MESSAGE));

    // Three ways to start: a modal or transient dialog has the button disabled; a server-mode send
    // while not online, or the lack of a single recipient, opens the strip at once; otherwise the
    // strip waits for the button.
    if (IsModal() || IsTransient()) {
        m_mButton.EnableWindow(FALSE);
    } else if ((g_connectionState != CONNECTION_ONLINE && m_mode == SEND_MODE_SERVER) || !m_single) {
        m_mButton.SetLatched(1);
        EnableLaterOptions(TRUE);
        ShowStrip(TRUE);
        if (!m_single) {
            CheckDlgButton(IDC_SEND_MULTIPLE, BST_CHECKED);
            SetMultipleRecipients(TRUE);
            // There is no single recipient to go back to, so neither control may switch multiple
            // mode off.
            GetDlgItem(IDC_SEND_MULTIPLE)->EnableWindow(FALSE);
            m_mButton.EnableWindow(FALSE);
        }
    }
    UpdateTitle();
    return TRUE;
}

void BCMultiSendDialog::ShowStrip(BOOL show)
{
    // The size changes by a difference, so without this test a repeated call would resize twice.
    // At 400 high with a strip of 60, hiding gives 340 and showing gives 400 again.
    if (show == m_stripShown)
        return;
    m_stripShown = show;
    RECT r{};
    GetWindowRect(&r);
    int delta = show ? m_stripHeight : -m_stripHeight;
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top + delta, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BCMultiSendDialog::ShowPane(BOOL show)
{
    if (show == m_paneShown)
        return;
    m_paneShown = show;
    RECT r{};
    GetWindowRect(&r);
    int delta = show ? m_paneWidth : -m_paneWidth;
    SetWindowPos(nullptr, 0, 0, r.right - r.left + delta, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BCMultiSendDialog::UpdateTitle()
{
    if (!m_multiMode) {
        BCSendDialog::UpdateTitle();
        return;
    }
    bool later = IsDlgButtonChecked(IDC_SEND_LATER) != 0;
    SetWindowText(Formatted(later ? 61409 : 61411, KindName()));
}

int32_t BCMultiSendDialog::GetLaterMode()
{
    if (!IsDlgButtonChecked(IDC_SEND_LATER))
        return 0;
    return IsDlgButtonChecked(IDC_SEND_ANY_STATUS) ? 2 : 3;
}

void BCMultiSendDialog::EnableLaterOptions(BOOL on)
{
    BCSendDialog::EnableLaterOptions(on);
    if (CWnd* multiple = GetDlgItem(IDC_SEND_MULTIPLE))
        multiple->EnableWindow(on && !(!m_single && m_hWnd && IsDlgButtonChecked(IDC_SEND_MULTIPLE)));
    BOOL radios = on && IsDlgButtonChecked(IDC_SEND_LATER);
    GetDlgItem(IDC_SEND_ANY_STATUS)->EnableWindow(radios);
    GetDlgItem(IDC_SEND_ONLINE_ONLY)->EnableWindow(radios);
    // Turned off here but not on: FinishPass enables Retry when a recipient has failed.
    if (!on)
        GetDlgItem(IDC_SEND_RETRY)->EnableWindow(FALSE);
}

void BCMultiSendDialog::EnableControls(BOOL on)
{
    BCSendDialog::EnableControls(on);
    if (m_mButton.m_hWnd && !IsModal() && !IsTransient() && m_single)
        m_mButton.EnableWindow(on);
    if (!on && !m_listLocked) {
        m_listLocked = TRUE;
        m_recipients.m_clickable = 0;
    }
}

void BCMultiSendDialog::OnMButton()
{
    if (m_mButton.GetLatched()) {
        ShowStrip(TRUE);
        EnableLaterOptions(TRUE);
        OfferLaterWarning();
    } else {
        CheckDlgButton(IDC_SEND_MULTIPLE, BST_UNCHECKED);
        SetMultipleRecipients(FALSE);
        EnableLaterOptions(FALSE);
        ShowStrip(FALSE);
        UpdateTitle();
    }
}

void BCMultiSendDialog::OfferLaterWarning()
{
    if (m_laterWarningShown || !g_owner)
        return;
    // Set before the modal loop, so that pressing the button again does not bring a second
    // warning.
    m_laterWarningShown = 1;
    bool onlineOnly = m_laterMode == 3 && m_onlineOnly;
    BCPreferences& prefs = g_owner->m_preferences;
    if (!prefs.GetWarning(onlineOnly ? WARN_SEND_LATER_ON : WARN_SEND_LATER_OFF))
        return;
    BCWarningDialog warning(g_owner, onlineOnly ? 61437 : 61439, onlineOnly ? 61438 : 61440, -1, 0, FALSE, FALSE, this);
    INT_PTR answer = RunModalOver(warning);
    if (answer == IDOK && warning.GetCheckState())
        prefs.SetSendLaterWarning(onlineOnly ? 1 : 0, 0);
    // A close that came in while the warning ran is posted, so that this method is off the stack
    // before the window goes.
    if (CloseDeferred())
        PostMessage(B_MSG_CLOSE_WINDOW);
}

void BCMultiSendDialog::OnMultipleButton() { SetMultipleRecipients(IsDlgButtonChecked(IDC_SEND_MULTIPLE)); }

void BCMultiSendDialog::MoveRegistration(BCContact* from, BCContact* to)
{
    if (!from || !to || from == to)
        return;
    // The window is filed with one contact at a time: it leaves the old list, joins the new one,
    // and m_owner follows so that the two agree.
    from->m_windows.ForgetWindow(this);
    to->m_windows.Add(this, m_kind, WINDOW_NO_SUBKEY);
    m_owner = to;
}

void BCMultiSendDialog::SetMultipleRecipients(BOOL on)
{
    if (on) {
        m_multiMode = 1;
        if (CWnd* details = GetDlgItem(IDC_SEND_DETAILS))
            details->EnableWindow(FALSE);
        ShowPane(TRUE);
        // Filled on first use; until then the contact notifications skip the list, since
        // FillRecipients reads the contacts of that moment anyway.
        if (m_listUnfilled)
            FillRecipients();
        if (m_single)
            MoveRegistration(m_single, g_owner);
        for (int id : {IDC_SEND_UIN, IDC_SEND_NICK, IDC_SEND_EMAIL})
            SetDlgItemText(id, "Multiple");
    } else {
        if (m_single) {
            MoveRegistration(g_owner, m_single);
            ShowRecipient();
        }
        if (CWnd* details = GetDlgItem(IDC_SEND_DETAILS))
            details->EnableWindow(TRUE);
        ShowPane(FALSE);
        m_multiMode = 0;
    }
    UpdateTitle();
}

void BCMultiSendDialog::FillRecipients()
{
    m_listUnfilled = 0;
    for (int32_t state = 0; state <= 3; ++state)
        m_recipients.AddSeparator(new BCSeparatorItem(state));
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts.GetAt(i));
        if (contact->GetState() != LIST_STATE_FUTURE)
            m_recipients.AddItem(contact);
    }
    if (m_single)
        m_recipients.SetEntryFlags(m_single->GetUin(), ENTRY_CHOSEN);
}

void BCMultiSendDialog::OnSendCommand()
{
    if (!m_multiMode) {
        SendSingle();
        return;
    }
    StartPass();
}

void BCMultiSendDialog::OnRetry()
{
    m_retrying = 1;
    StartPass();
}

void BCMultiSendDialog::StartPass()
{
    if (!Validate())
        return;
    m_laterMode = GetLaterMode();
    m_failures = 0;
    m_toSend.Free();
    // A first pass takes the chosen entries and a retry the failed ones. The returned count feeds
    // the warning below, which a retry skips.
    int unlisted = m_recipients.CollectMarked(m_toSend, m_retrying ? ENTRY_FAILED : ENTRY_CHOSEN);
    if (!m_retrying && m_laterMode == 3 && unlisted && g_owner
        && g_owner->m_preferences.GetWarning(WARN_SEND_MULTIPLE)) {
        BCWarningDialog warning(g_owner, 61433, 61432, -1, 0, FALSE, FALSE, this);
        INT_PTR answer = RunModalOver(warning);
        if (CloseDeferred()) {
            PostMessage(B_MSG_CLOSE_WINDOW);
            return;
        }
        if (answer != IDOK)
            return;
        if (warning.GetCheckState())
            g_owner->m_preferences.SetSendMultipleWarning(0);
    }
    // Tested before the list is trimmed and the controls are disabled, so the user can still
    // choose someone and send again.
    if (m_toSend.GetCount() == 0) {
        ShowResourceMessage(61412, 61413, MB_ICONHAND, this);
        return;
    }
    m_sendingStarted = 1;
    m_recipients.RemoveMarked(ENTRY_NOT_CHOSEN);
    m_recipients.SetCurSel(-1);
    SetDlgItemText(IDC_SEND_GROUP, "Sending...");
    m_sending = 1;
    EnableControls(FALSE);
    if (g_owner)
        g_owner->m_preferences.CountEventSecond(m_kind);
    SendNext();
}

void BCMultiSendDialog::SendNext()
{
    // Starts one send and returns; the UIN stays at the head of m_toSend until its outcome is
    // known. If 3001 has been deleted meanwhile and 3002 is next, 3001 is dropped and 3002 is
    // handled in the same call.
    while (m_toSend.GetCount() > 0) {
        uint32_t uin = m_toSend[0];
        BCContact* contact = FindContactByUin(uin);
        if (!contact) {
            // No longer a contact: dropped without a mark.
            m_toSend.RemoveAt(0);
            continue;
        }
        m_current = contact;
        m_recipients.SetEntryFlags(uin, MARK_SENDING);
        m_sending = 1;
        if (m_laterMode != 0) {
            if (BCEvent* event = CreateEvent()) {
                event->m_uin = uin;
                StoreOutgoingEvent(event, contact, m_laterMode);
            }
            // A stored event waits for no answer, so success is posted to the dialog itself.
            // Posting instead of calling Outcome keeps a long list from nesting SendNext ever
            // deeper.
            PostMessage(B_WM_TRANSFER_COMMAND, 114, LPARAM(GetSequence()));
        } else {
            Send(contact, contact->GetState() == 0 ? SEND_MODE_DIRECT : SEND_MODE_SERVER, EVENT_FLAG_KEEP_IN_INBOX);
        }
        return;
    }
    m_current = nullptr;
    FinishPass();
}

// Marks the current entry, takes it off the head and goes on. From a list of 3001 and 3002, the
// first outcome leaves 3002 and sends to it; the second leaves nothing and ends the pass.
void BCMultiSendDialog::Outcome(int32_t mark)
{
    if (m_current) {
        m_recipients.SetEntryFlags(m_current->GetUin(), mark + ENTRY_LOCKED);
        if (mark != ENTRY_FAILED && g_owner)
            g_owner->m_preferences.CountEventSecond(m_kind);
    }
    if (mark == ENTRY_FAILED)
        ++m_failures;
    if (m_toSend.GetCount() > 0)
        m_toSend.RemoveAt(0);
    SendNext();
}

void BCMultiSendDialog::FinishPass()
{
    StopAnimation();
    m_sending = 0;
    // Decided by the marks in the list and not by m_failures. With a failure the dialog stays open
    // for a retry or a later send; otherwise it closes by a posted message, after the handler that
    // led here has returned.
    if (m_recipients.FindMarked(ENTRY_FAILED)) {
        GetDlgItem(IDC_SEND_RETRY)->EnableWindow(TRUE);
        GetDlgItem(IDC_SEND_LATER)->EnableWindow(TRUE);
        SetDlgItemText(IDC_SEND_GROUP, "Can't Send");
        EnableLaterOptions(TRUE);
        if (::IsIconic(m_hWnd))
            ShowWindow(SW_SHOWNOACTIVATE);
    } else {
        PostMessage(WM_CLOSE);
    }
}

LRESULT BCMultiSendDialog::OnResult(WPARAM code, LPARAM sequence)
{
    if (!m_multiMode || !m_sendingStarted)
        return BCSendDialog::OnResult(code, sequence);
    // Drops answers to an earlier send: the low 16 bits of the sequence must match the current
    // one.
    if (!m_sending || int16_t(sequence) != GetSequence() || !m_current)
        return 0;
    if (code == 114) {
        // Code 114 settles a stored or server send. For a direct one the entry waits for
        // OnPeerAnswer, except where the connection type is 6.
        if (m_laterMode != 0 || m_mode != SEND_MODE_DIRECT || m_current->m_connectionType == 6)
            Outcome(ENTRY_SENT);
        return 0;
    }
    Outcome(ENTRY_FAILED);
    return 0;
}

LRESULT BCMultiSendDialog::OnPeerAnswer(WPARAM wParam, LPARAM answer)
{
    if (!m_multiMode || !m_sendingStarted)
        return BCSendDialog::OnPeerAnswer(wParam, answer);
    // Takes the event over before any test, so the early return frees it too. The base call has to
    // come before this, since there the raw pointer is passed on.
    std::unique_ptr<BCEvent> owned(reinterpret_cast<BCEvent*>(answer));
    if (!owned || !m_sending || !m_current || int16_t(owned->m_sequence) != GetSequence())
        return 0;
    int32_t status = owned->m_outcome;
    Outcome(status == 4 ? ENTRY_SENT_AWAY : status == 12 ? ENTRY_SENT_BUSY : ENTRY_SENT);
    return 0;
}

LRESULT BCMultiSendDialog::OnRequestsAborted(WPARAM code, LPARAM value)
{
    if (!m_multiMode || !m_sendingStarted)
        return BCSendDialog::OnRequestsAborted(code, value);
    if (!m_sending || IsDlgButtonChecked(IDC_SEND_LATER))
        return 0;
    if (code == 104) {
        // Fails whatever is left, the current recipient included, since it is still at the head:
        // with five chosen and two done, three are marked.
        for (int i = 0; i < m_toSend.GetCount(); ++i)
            m_recipients.SetEntryFlags(m_toSend[i], ENTRY_FAILED + ENTRY_LOCKED);
        m_failures += m_toSend.GetCount();
        m_toSend.Free();
        m_current = nullptr;
        FinishPass();
    } else if (m_current && uint32_t(value) == m_current->GetUin()) {
        // OnResult takes any code but 114 as a failure. The message carries the present sequence,
        // so it is ignored if another send has begun by then.
        PostMessage(B_WM_TRANSFER_COMMAND, 113, LPARAM(GetSequence()));
    }
    return 0;
}

LRESULT BCMultiSendDialog::OnContactStateChanged(WPARAM previousState, LPARAM contact)
{
    if (!m_recipients.m_hWnd || m_listUnfilled)
        return 0;
    if (contact)
        m_recipients.OnContactStateChanged(reinterpret_cast<BCContact*>(contact), int32_t(previousState));
    else
        m_recipients.Invalidate();
    return 0;
}

LRESULT BCMultiSendDialog::OnContactRemoved(WPARAM, LPARAM contact)
{
    auto* removed = reinterpret_cast<BCContact*>(contact);
    if (!removed)
        return 0;
    if (!m_listUnfilled)
        m_recipients.RemoveItem(removed);
    // The pointer must not be used after this, so it is cleared and the two controls that lead
    // back to single mode are disabled.
    if (removed == m_single) {
        m_mButton.EnableWindow(FALSE);
        GetDlgItem(IDC_SEND_MULTIPLE)->EnableWindow(FALSE);
        m_single = nullptr;
    }
    return 0;
}

LRESULT BCMultiSendDialog::OnContactAdded(WPARAM, LPARAM contact)
{
    if (contact && !m_listUnfilled)
        m_recipients.AddItem(reinterpret_cast<BCContact*>(contact));
    return 0;
}
