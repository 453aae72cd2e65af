// The chat request page: host a new chat or join the sender's, add the
// sender to a chat already open, or refuse.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCPeerRequestPage.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "MessageBoxes.h"
#include "SessionWindows.h"
#include "BCSocketsProxy.h"
#include "SignIn.h"

namespace {
// Answers a chat request by hosting, joining or reusing a chat and telling the requester the
// result. An event with a chat name is an invitation to join that chat; one without asks for a new
// chat. Accepting sets up the chat first, because the reply carries the number that step returns.
// Adding to an open chat sends that chat's port instead. In the replies status 0 goes with outcome
// 0 and status 1 with outcome 1.
constexpr UINT kChatHelp = 61;
constexpr UINT kFirstChatCommand = 33078;
constexpr int kOlderVersion = 141;
} // namespace

BEGIN_MESSAGE_MAP(BCChatRequestPage, BCPeerRequestPage)
    ON_BN_CLICKED(IDC_CHAT_ACCEPT, OnAccept)
    ON_BN_CLICKED(IDC_CHAT_ADD_SESSION, OnAddToSession)
    ON_BN_CLICKED(IDC_CHAT_REFUSE, OnRefuse)
END_MESSAGE_MAP()

BCChatRequestPage::BCChatRequestPage(BCContact* shown, CWnd* viewer)
    : BCPeerRequestPage(shown, IDD_PAGE_CHAT, kChatHelp, viewer)
{
}

BCChatRequestPage::~BCChatRequestPage() { m_ports.RemoveAll(); }

namespace {
// A null event gives null, just as an event of another type does, so callers test only the result.
BCChatRequestEvent* AsChat(BCEvent* event) { return dynamic_cast<BCChatRequestEvent*>(event); }
bool IsInvitation(BCEvent* event)
{
    BCChatRequestEvent* chat = AsChat(event);
    return chat && chat->m_chatName && *chat->m_chatName;
}
} // namespace

void BCChatRequestPage::DisableButtons()
{
    Enable(IDC_CHAT_ACCEPT, false);
    Enable(IDC_CHAT_ADD_SESSION, false);
    Enable(IDC_CHAT_REFUSE, false);
}

void BCChatRequestPage::ShowEvent(BCEvent* event)
{
    BCPeerRequestPage::ShowEvent(event);
    SetDlgItemText(IDC_CHAT_TEXT, event && event->GetText() ? event->GetText() : "");
    // ReportIfAnswered is asked only when there is an event. If it returns true, the page shows
    // its text but offers no button.
    if (!event || ReportIfAnswered(event)) {
        DisableButtons();
        return;
    }
    bool invitation = IsInvitation(event);
    SetDlgItemText(IDC_CHAT_LABEL, invitation ? "Chat Session Join Reason:" : "Chat Reason:");
    // An invitation already names its chat, so only a plain request can go to an open one, and
    // only if some open chat lacks this user.
    Enable(IDC_CHAT_ADD_SESSION, !invitation && m_owner && CountChatsWithoutUser(m_owner->GetUin()) > 0);
    Enable(IDC_CHAT_ACCEPT, true);
    Enable(IDC_CHAT_REFUSE, true);
}

void BCChatRequestPage::SendAnswer(uint32_t status, const char* text)
{
    BCSocketsProxy* sockets = CoreLinks().SocketsProxy();
    if (!sockets || !m_event)
        return;
    BCChatRequestEvent* chat = AsChat(m_event);
    sockets->SendChatReply(m_event->m_uin, text, chat && chat->m_chatName ? chat->m_chatName : "", status, Sequence(),
                           0);
}

void BCChatRequestPage::OnAccept()
{
    if (!m_event || !m_owner)
        return;
    int32_t result = 0;
    if (IsInvitation(m_event)) {
        // This way out sends no reply and sets no outcome, so the request stays open and OnLeave
        // can still refuse it.
        if (!IsSameNetwork(m_owner)) {
            ShowConnectionError(kOlderVersion, this);
            return;
        }
        result = int32_t(CoreLinks().JoinAcceptedChat(m_owner, m_event));
    } else {
        result = int32_t(CoreLinks().HostAcceptedChat(m_owner, m_event));
    }
    BCSocketsProxy* sockets = CoreLinks().SocketsProxy();
    BCChatRequestEvent* chat = AsChat(m_event);
    const char* name = chat && chat->m_chatName ? chat->m_chatName : "";
    // A result above 0 is sent on as the reply's last argument. 0 or less sends status 1 with 0
    // there, and -2 picks a message of its own.
    if (result > 0) {
        if (sockets)
            sockets->SendChatReply(m_event->m_uin, "", name, 0, Sequence(), uint32_t(result));
        SetOutcome(0);
    } else {
        if (sockets)
            sockets->SendChatReply(m_event->m_uin, "", name, 1, Sequence(), 0);
        SetOutcome(1);
        ShowResourceMessage(result == -2 ? 61505 : 61261, 0, MB_ICONSTOP, this);
    }
    FinishRequest();
}

void BCChatRequestPage::OnAddToSession()
{
    if (!m_event || !m_owner)
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    // The list is emptied so that its indexes match the new menu: command 33080 stands for entry
    // 33080 - 33078 = 2.
    m_ports.RemoveAll();
    AddChatsToMenu(menu.GetSafeHmenu(), kFirstChatCommand, m_owner->GetUin(), m_ports);
    UINT command = TrackUnderButton(&menu, IDC_CHAT_ADD_SESSION);
    // A command outside the menu's range, such as 0, chooses no chat and leaves the request
    // unanswered.
    if (command < kFirstChatCommand || int(command - kFirstChatCommand) >= m_ports.GetCount())
        return;
    // The entries are port numbers stored as pointers, not addresses to follow, hence the cast
    // through intptr_t.
    auto port = uint16_t(reinterpret_cast<intptr_t>(m_ports.GetAt(int(command - kFirstChatCommand))));
    const char* name = FindChatNameByPort(port);
    DisableButtons();
    if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
        sockets->SendChatReply(m_event->m_uin, "", name ? name : "", 0, Sequence(), uint32_t(port));
    SetOutcome(0);
    Finished();
}

void BCChatRequestPage::OnLeave()
{
    if (!m_event || m_event->m_outcome != OUTCOME_UNANSWERED)
        return;
    SendAnswer(1, "");
    SetOutcome(1);
}
