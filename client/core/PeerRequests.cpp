// The direct-request wrappers over the sockets proxy and the pending list.
#include "PeerRequests.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCOwner.h"
#include "BCPeerAddress.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreState.h"
#include "NetworkThreads.h"
#include "Requests.h"
#include <vector>

namespace {

// Wraps each direct request or answer to a peer as one call on the sockets proxy, with null texts
// turned into empty strings. A request first turns the contact's record into an address block,
// sends it through the proxy, then files the asking window in the pending list under a key and the
// returned sequence. Answers and cancels take the peer's UIN and the sequence and leave that list
// alone. Nearly every route reaches the proxy through OwnerSocketsProxy, which copies the current
// owner's details into it again on each call. Without a user or a proxy, a request returns 0 and
// registers nothing.
const char* Text(const char* text) { return text ? text : ""; }

// The proxy with the owner's address block as every body carries it.
BCSocketsProxy* Sockets() { return OwnerSocketsProxy(); }

// Registers the window under the user's key; the sequence passes through.
int Registered(const BCContact* user, int sequence, CWnd* window)
{
    // The list holds the low 16 bits only: a sequence of -5 is filed as 65531. Callers still get
    // the signed value, so code that looks up an entry must narrow it in the same way.
    RegisterPendingRequest(window, PeerRequestKey(user), uint16_t(sequence));
    return sequence;
}

std::vector<BCPeerContactItem> ContactItems(const BCContact* const* list, int count)
{
    std::vector<BCPeerContactItem> items;
    // A null list gives an empty result, and null entries are skipped, so the result can be
    // shorter than count.
    for (int i = 0; list && i < count; ++i) {
        if (!list[i])
            continue;
        BCPeerContactItem item;
        item.uin = list[i]->m_uin;
        item.nickname = Text(list[i]->GetDisplayName());
        items.push_back(item);
    }
    return items;
}

BCExternalApplication WireApplication(const BCExternalApp& app)
{
    BCExternalApplication wire;
    wire.type = uint32_t(app.m_type);
    wire.commandLine = Text(app.m_commandLine);
    wire.name = Text(app.m_name);
    wire.extension = Text(app.m_extension);
    wire.path = Text(app.m_path);
    // The wire description is filled from m_url; the other fields go to their namesakes.
    wire.description = Text(app.m_url);
    wire.serverCommandLine = Text(app.m_serverCommandLine);
    wire.serverPath = Text(app.m_serverPath);
    return wire;
}

std::vector<BCPeerExternalParam> WireParameters(const BCPtrArray* parameters)
{
    std::vector<BCPeerExternalParam> wire;
    // Order is kept. Null entries are dropped, and a null array gives no parameters.
    for (int i = 0; parameters && i < parameters->GetCount(); ++i) {
        auto* parameter = static_cast<const BCExternalParam*>(parameters->GetAt(i));
        if (!parameter)
            continue;
        BCPeerExternalParam item;
        item.name = Text(parameter->m_name);
        item.value = Text(parameter->m_value);
        item.mayChange = uint32_t(parameter->m_canOtherChange);
        wire.push_back(item);
    }
    return wire;
}

} // namespace

BCPeerAddress PeerAddressOf(const BCContact& user)
{
    BCPeerAddress address;
    address.m_uin = user.m_uin;
    address.m_ip = user.m_ip;
    address.m_realIp = user.m_realIp;
    address.m_connectionType = uint8_t(user.m_connectionType);
    address.m_port = int32_t(user.m_port);
    address.m_version = user.m_protocolVersion;
    address.m_revision = user.m_secondVersion;
    return address;
}

BCSocketsProxy* OwnerSocketsProxy()
{
    // Without a current owner the proxy is still returned, but its self block keeps what it held
    // before.
    if (g_socketsProxy && g_owner) {
        BCPeerSelf& self = g_socketsProxy->Self();
        self.uin = g_owner->GetUin();
        self.ip = g_owner->m_ip;
        // A zero real address means it is not known, so the outer address stands in for it.
        self.realIp = g_owner->m_realIp ? g_owner->m_realIp : g_owner->m_ip;
        self.port = g_owner->m_port;
        self.connectionType = uint8_t(g_owner->m_connectionType);
        self.statusFlags = g_owner->m_statusFlags;
        self.nickname = Text(g_owner->m_nick);
    }
    return g_socketsProxy;
}

int32_t PeerRequestKey(const BCContact* user)
{
    // The search compares pointers, not UINs: a second record with the same UIN as a transient
    // user gets its UIN as key. The user must not be null, as it is read when no match is found.
    for (int i = 0; i < g_transientUsers.GetCount(); ++i)
        if (g_transientUsers[i] == user)
            return 1;
    return int32_t(user->m_uin);
}

int SendPeerEvent(BCContact* user, uint16_t type, const char* text, uint32_t flags, CWnd* window)
{
    if (!user || !Sockets())
        return 0;
    int sequence = Sockets()->SendMessageRequest(PeerAddressOf(*user), type, Text(text), flags);
    // The key is fixed at 1 here, even for a user whose PeerRequestKey would be the UIN. A lookup
    // for this kind of request must therefore use 1 and the sequence.
    RegisterPendingRequest(window, 1, uint16_t(sequence));
    return sequence;
}

int SendPeerFileRequest(BCContact* user, const char* text, const char* files, uint32_t size, uint32_t flags,
                        CWnd* window)
{
    if (!user || !Sockets())
        return 0;
    // The send is an argument of Registered, so it has finished and given its sequence before the
    // window is filed.
    return Registered(user, Sockets()->SendFileRequest(PeerAddressOf(*user), Text(text), Text(files), size, flags),
                      window);
}

int SendPeerExternalRequest(BCContact* user, const char* text, const BCExternalApp& application,
                            const BCPtrArray* parameters, const char* serverText, int32_t serverFlag,
                            uint32_t windowKind, uint32_t flags, CWnd* window, uint16_t type)
{
    if (!user || !Sockets())
        return 0;
    // Only a server extension carries its parameters.
    std::vector<BCPeerExternalParam> wire;
    // For every other type the list stays empty, even when the caller passed parameters.
    if (application.m_type == EXTERNAL_SERVER_EXTENSION)
        wire = WireParameters(parameters);
    int sequence = Sockets()->SendExternalRequest(PeerAddressOf(*user), Text(text), WireApplication(application), wire,
                                                  Text(serverText), uint32_t(serverFlag), windowKind, flags, type);
    return Registered(user, sequence, window);
}

uint32_t PeerContactsBlockSize(const BCContact* const* list, int count)
{
    // Measures the same items that SendPeerContacts sends, so skipped nulls do not count. Contacts
    // named "Ann" and "Bo" give 2 + (7 + 3) + (7 + 2) = 21 bytes, which a caller can hold against
    // PEER_CONTACTS_BLOCK_LIMIT before sending.
    return ContactBlockLength(ContactItems(list, count));
}

int SendPeerContacts(BCContact* user, const BCContact* const* list, int count, uint32_t port, const char* text,
                     uint32_t flags, CWnd* window)
{
    if (!user || !Sockets())
        return 0;
    int sequence = Sockets()->SendContactList(PeerAddressOf(*user), ContactItems(list, count), Text(text), port, flags);
    return Registered(user, sequence, window);
}

int SendPeerChatRequest(BCContact* user, const char* text, uint32_t port, const char* chatName, uint32_t flags,
                        CWnd* window)
{
    if (!user || !Sockets())
        return 0;
    return Registered(user, Sockets()->SendChatRequest(PeerAddressOf(*user), Text(text), port, Text(chatName), flags),
                      window);
}

int SendPeerReply(uint32_t uin, uint16_t type, const char* text, uint32_t status, int16_t sequence)
{
    // Answers need no contact record: the proxy gets the bare UIN, and the sequence is the one the
    // peer's request came with.
    return Sockets() ? Sockets()->SendReply(uin, type, Text(text), status, sequence) : 0;
}

int SendPeerTypedAnswer(uint32_t uin, const char* text, uint32_t status, int16_t sequence)
{
    return Sockets() ? Sockets()->SendAckType1003(uin, Text(text), status, sequence) : 0;
}

int SendPeerFileAnswer(uint32_t uin, const char* text, uint32_t status, int16_t sequence, uint32_t port)
{
    return Sockets() ? Sockets()->SendFileReply(uin, Text(text), status, sequence, port) : 0;
}

int SendPeerChatAnswer(uint32_t uin, const char* text, const char* chatName, uint32_t status, int16_t sequence,
                       uint32_t port)
{
    return Sockets() ? Sockets()->SendChatReply(uin, Text(text), Text(chatName), status, sequence, port) : 0;
}

int SendPeerExternalAnswer(uint32_t uin, const char* text, const char* secondText, uint32_t status, int16_t sequence,
                           const char* serverText, uint32_t windowKind, uint16_t type)
{
    if (!Sockets())
        return 0;
    return Sockets()->SendExternalReply(uin, Text(text), Text(secondText), status, sequence, Text(serverText),
                                        windowKind, type);
}

int SendPeerSimpleEvent(uint32_t uin, uint16_t type, const char* text, uint32_t value, int16_t sequence)
{
    return Sockets() ? Sockets()->SendStatusReply(uin, type, Text(text), value, sequence) : 0;
}

void CancelPeerRequest(BCContact* user, int16_t sequence, uint16_t type)
{
    if (!user)
        return;
    // The proxy part is skipped when no sockets thread runs, but the queued event below is still
    // dealt with. The waiting window's entry in the pending list is not removed here.
    if (Sockets()) {
        switch (type) {
        case EVENT_EXTERNAL:
            Sockets()->CancelExternalRequest(user->m_uin, sequence, type);
            break;
        case EVENT_FILE:
            Sockets()->CancelFileRequest(user->m_uin, sequence);
            break;
        case EVENT_CHAT:
            Sockets()->CancelChatRequest(user->m_uin, sequence);
            break;
        default:
            Sockets()->CancelBySequence(sequence);
            break;
        }
    }
    // TakeQueuedEvent hands over the event, so it must be freed here. When nothing matches and it
    // gives null, delete does nothing.
    if (type == EVENT_MESSAGE || type == EVENT_URL)
        delete TakeQueuedEvent(user->m_uin, sequence, type);
}
