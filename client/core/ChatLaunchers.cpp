// Opening the chat window for an accepted chat request: the owner's
// address record for the chat, the host's address for a joiner, and the
// member a new chat waits for.
#include "ChatLaunchers.h"
#include "BCChatWindow.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCNetSettings.h"
#include "BCOwner.h"
#include "BCPeerAddress.h"
#include "CoreState.h"
#include "SessionWindows.h"

namespace {

// The host as the core knows him; a user the server never described
// (a transient one) is reached where his request or answer said.
BCPeerAddress* HostAddress(const BCContact& user, const BCEvent* event)
{
    BCNetSettings known;
    user.FillNetAddress(known);
    auto* peer = new BCPeerAddress;
    static_cast<BCPeerEndpoint&>(*peer) = known;
    peer->SetText(known.GetDisplayName());
    const auto* said = dynamic_cast<const BCPeerEvent*>(event);
    if (said && !peer->m_ip && !peer->m_realIp) {
        peer->m_ip = said->m_ip;
        peer->m_realIp = said->m_realIp;
        peer->m_connectionType = said->m_connectionType;
    }
    return peer;
}

} // namespace

int HostAcceptedChat(CWnd* ownerWindow, BCContact* user, BCEvent*)
{
    BCNetSettings settings;
    if (!user || !FillOwnerSessionSettings(settings))
        return -1;
    int result = -1;
    BCChatWindow* chat = HostChat(ownerWindow, &settings, 0, &result);
    if (chat)
        chat->ExpectMember(user->m_uin);
    return result;
}

int JoinAcceptedChat(CWnd* ownerWindow, BCContact* user, BCEvent* event)
{
    const auto* chat = dynamic_cast<const BCChatRequestEvent*>(event);
    BCNetSettings settings;
    if (!user || !chat || chat->m_chatPort == 0 || chat->m_chatPort > 0xFFFF || !FillOwnerSessionSettings(settings))
        return -1;
    int result = -1;
    JoinChat(ownerWindow, &settings, HostAddress(*user, event), int(chat->m_chatPort), &result);
    return result;
}
