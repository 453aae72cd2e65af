// The chat request dialog's checks, "Join Session" menu, send and the
// joining of the peer's chat once it accepts.
#include "BCSendChatDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "MessageBoxes.h"
#include "PeerRequests.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "SessionWindows.h"
#include "Validation.h"

namespace {
constexpr int REASON_LIMIT = 180;
constexpr UINT CHAT_HELP = 31;
constexpr UINT FIRST_CHAT_COMMAND = 33078;
} // namespace

// Only the Join Session button is routed here. Send, Details, results and peer answers run through
// BCSendDialog's map, which calls back into Validate, PrepareSend, Send and OnPeerAccepted.
// m_chatPort tells the two uses apart: 0 asks for a new chat, another value invites the contact
// into the chat on that port.
BEGIN_MESSAGE_MAP(BCSendChatDialog, BCSendDialog)
    ON_BN_CLICKED(IDC_SEND_JOIN, OnJoinSession)
END_MESSAGE_MAP()

BCSendChatDialog::BCSendChatDialog(BCContact* contact, const char* reason, CWnd* parent)
    : BCSendDialog(contact, EVENT_CHAT, 1, IDD_SEND_CHAT, CHAT_HELP, 0, parent), m_sendAtOnce(reason ? 1 : 0),
      m_reason(reason ? reason : "")
{
}

// The reason stays empty here, so an invitation opened this way goes out without text.
BCSendChatDialog::BCSendChatDialog(BCContact* contact, uint32_t port, const char* chatName, CWnd* parent)
    : BCSendDialog(contact, EVENT_CHAT, 1, IDD_SEND_CHAT, CHAT_HELP, 0, parent), m_chatPort(port),
      m_chatName(chatName ? chatName : ""), m_sendAtOnce(1)
{
}

BOOL BCSendChatDialog::OnInitDialog()
{
    BCSendDialog::OnInitDialog();
    SendDlgItemMessage(IDC_SEND_TEXT, EM_LIMITTEXT, REASON_LIMIT, 0);
    SetDlgItemText(IDC_SEND_TEXT, m_reason);
    // Sending at once bypasses SendSingle, and with it Validate and PrepareSend. So m_text has to
    // be filled here, and an invitation keeps the port that PrepareSend would have reset to 0.
    if (m_sendAtOnce) {
        m_text = m_reason;
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_ORDINARY);
    } else if (CWnd* join = GetDlgItem(IDC_SEND_JOIN)) {
        join->EnableWindow(CountChatsWithoutUser(m_contact->GetUin()) > 0);
    }
    return TRUE;
}

void BCSendChatDialog::EnableControls(BOOL on)
{
    BCSendDialog::EnableControls(on);
    if (CWnd* join = GetDlgItem(IDC_SEND_JOIN))
        join->EnableWindow(on && CountChatsWithoutUser(m_contact->GetUin()) > 0);
}

BOOL BCSendChatDialog::Validate() { return ValidateEditText("Chat Reason", REASON_LIMIT); }

BOOL BCSendChatDialog::PrepareSend()
{
    // Send always asks for a new chat.
    m_chatPort = 0;
    m_chatName.Empty();
    return CheckReachable(TRUE);
}

void BCSendChatDialog::OnJoinSession()
{
    // Validate also leaves the trimmed reason in m_text, which JoinSession sends later.
    if (!Validate())
        return;
    HMENU menu = ::CreatePopupMenu();
    m_chatPorts.RemoveAll();
    AddChatsToMenu(menu, FIRST_CHAT_COMMAND, m_contact->GetUin(), m_chatPorts);
    CWnd* button = GetDlgItem(IDC_SEND_JOIN);
    RECT place{};
    button->GetWindowRect(&place);
    // Under the button, or above it when the menu would leave the screen.
    int count = ::GetMenuItemCount(menu);
    // An estimate from the standard menu row height: 5 entries of 20 pixels give 104, so a button
    // ending at 700 on a screen 768 high gets its menu above.
    int height = count * ::GetSystemMetrics(SM_CYMENU) + 4;
    bool above = place.bottom + height > ::GetSystemMetrics(SM_CYSCREEN);
    ::SendMessageA(button->GetSafeHwnd(), BM_SETSTATE, TRUE, 0);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it; a dismissed
    // menu returns 0, which the range test below rejects.
    UINT chosen =
        UINT(::TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_RETURNCMD | (above ? TPM_BOTTOMALIGN : 0),
                              (place.left + place.right) / 2, above ? place.top : place.bottom, 0, m_hWnd, nullptr));
    ::SendMessageA(button->GetSafeHwnd(), BM_SETSTATE, FALSE, 0);
    ::DestroyMenu(menu);
    // The command's offset is the index into m_chatPorts, so 33080 reads entry 2. The array is
    // emptied before each menu to keep the two in step.
    if (chosen >= FIRST_CHAT_COMMAND && int(chosen - FIRST_CHAT_COMMAND) < m_chatPorts.GetCount())
        JoinSession(uint32_t(reinterpret_cast<intptr_t>(m_chatPorts.GetAt(int(chosen - FIRST_CHAT_COMMAND)))));
}

void BCSendChatDialog::JoinSession(uint32_t port)
{
    m_chatPort = port;
    const char* name = FindChatNameByPort(uint16_t(port));
    m_chatName = name ? name : "";
    if (CWnd* details = GetDlgItem(IDC_SEND_DETAILS))
        details->EnableWindow(FALSE);
    // The contact is no longer online, so a 113 result is posted and takes the usual "Can't Send"
    // path. m_sending must be set first, because OnResult ignores results when no send is running.
    if (m_contact->GetState() != 0) {
        m_sending = 1;
        EnableControls(FALSE);
        PostMessage(B_WM_TRANSFER_COMMAND, 113, LPARAM(GetSequence()));
        return;
    }
    if (CheckReachable(FALSE))
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_ORDINARY);
}

// The base call locks the controls and marks the send as running before the request starts. Retry
// comes straight back here, so m_text, m_chatPort and m_chatName must still hold the values of the
// failed attempt.
void BCSendChatDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    BCSendDialog::Send(contact, mode, flags);
    int sequence = SendPeerChatRequest(contact, m_text, m_chatPort, m_chatName, flags, this);
    TakeSequence(sequence);
}

BCEvent* BCSendChatDialog::CreateEvent() { return new BCChatRequestEvent(m_contact->GetUin(), m_text); }

void BCSendChatDialog::OnPeerAccepted(BCEvent* answer)
{
    // An invitation has nothing more to do: the peer joins us.
    if (m_chatPort != 0)
        return;
    RestoreIfMinimised();
    int result = int(CoreLinks().JoinAcceptedChat(m_contact, answer));
    if (result == -2)
        ShowResourceMessage(61505, 0, MB_ICONHAND, this);
    else if (result <= 0)
        ShowResourceMessage(61261, 0, MB_ICONHAND, this);
}
