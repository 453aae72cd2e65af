// The links in force, and the base: the waiting-window replies on
// g_pendingRequests, everything else left alone.
#include "CoreLinks.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "Dispatch.h"
#include "PendingRequests.h"

namespace {
// Gives the core a default set of links to sign-in and the request list, replaceable through
// SetCoreLinks(). A server reply is matched by its sequence to a window in g_pendingRequests, and
// the result is posted to that window. Connection calls go to the session or sockets proxy when
// one exists, and the remaining methods do nothing or answer false.
BCCoreLinks g_baseLinks;
BCCoreLinks* g_links = &g_baseLinks;

BCWindowEntry* FindWaiting(uint16_t sequence)
{
    for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        // Only entries with key 0 count, and the subkey is compared by its low 16 bits: subkey
        // 65541 matches sequence 5. The first match wins.
        if (entry->m_key == 0 && uint16_t(entry->m_subkey) == sequence)
            return entry;
    }
    return nullptr;
}
} // namespace

BCCoreLinks& CoreLinks() { return *g_links; }
void SetCoreLinks(BCCoreLinks* links) { g_links = links ? links : &g_baseLinks; }

bool BCCoreLinks::IsLoggedIn()
{
    BCSessionProxy* proxy = SessionProxy();
    // No proxy counts as not logged in.
    return proxy && proxy->GetState() == 1;
}

void BCCoreLinks::CloseAllPeerConnections()
{
    if (BCSocketsProxy* sockets = SocketsProxy())
        sockets->CloseAll(0);
}

void BCCoreLinks::SendOwnerUinToSockets()
{
    if (BCSocketsProxy* sockets = SocketsProxy())
        sockets->SendOwnerUin();
}

void BCCoreLinks::OnLoginAccepted(BCProtocolPacket&) {}
void BCCoreLinks::OnLoginWrongPassword(BCProtocolPacket&) {}
void BCCoreLinks::OnLoginRefusedText(BCProtocolPacket&) {}
void BCCoreLinks::HandleConnectionLost(int) {}
void BCCoreLinks::GoOffline(int, int) {}
void BCCoreLinks::GoOnline(CWnd*, int, int) {}
void BCCoreLinks::RequestLogin(CWnd*) {}
void BCCoreLinks::SendPostLoginRequests() {}
void BCCoreLinks::SaveOwnerPrefsGroup(int) {}
void BCCoreLinks::ReloadOwner(BCContact*) {}
bool BCCoreLinks::IsRegistrationWizardOpen() { return false; }

bool BCCoreLinks::NotifyWaitingWindow(uint16_t sequence, UINT message, WPARAM code)
{
    BCWindowEntry* entry = FindWaiting(sequence);
    if (!entry)
        return false;
    // The message carries only the sequence number, so a failed post leaves nothing to free.
    entry->Post(message, code, LPARAM(sequence));
    // The entry's full subkey is passed, not the 16-bit sequence, which may differ from it. The
    // entry is forgotten after its last use, so a second reply with this sequence finds no waiter.
    g_pendingRequests.ForgetByKeyAndSubkey(0, entry->m_subkey);
    return true;
}

void BCCoreLinks::ForwardReplyPacket(BCProtocolPacket& packet, UINT message, WPARAM code, bool drop)
{
    BCWindowEntry* entry = FindWaiting(packet.m_requestSequence);
    if (!entry)
        return;
    // The posted message is handled later, when the caller's packet may be gone, so the window
    // gets its own heap copy.
    auto* copy = new BCProtocolPacket(packet);
    copy->m_command = packet.m_command;
    copy->m_sequence = packet.m_sequence;
    copy->m_requestSequence = packet.m_requestSequence;
    copy->m_uin = packet.m_uin;
    // The receiver reads from the start, however far the caller had read.
    copy->Seek(0);
    // Once posted, the copy is left to the receiving window; if posting fails it is still ours to
    // free.
    if (!entry->Post(message, code, LPARAM(copy)))
        delete copy;
    // With drop false the entry stays, so further packets answering the same request reach the
    // same window.
    if (drop)
        g_pendingRequests.ForgetByKeyAndSubkey(0, entry->m_subkey);
}

void BCCoreLinks::RejectWaitingRequest(BCProtocolPacket& packet)
{
    // A command that maps to message 0 has no reply to give: nothing is posted and the entry stays
    // in the list.
    if (UINT message = ReplyCodeToMessage(packet.m_command))
        NotifyWaitingWindow(packet.m_requestSequence, message, REPLY_BUSY);
}

void BCCoreLinks::FailRequest(BCProtocolPacket& packet, WPARAM code)
{
    if (UINT message = ReplyCodeToMessage(packet.m_command))
        NotifyWaitingWindow(packet.m_requestSequence, message, code);
}

void BCCoreLinks::OnRequestAcked(BCProtocolPacket&) {}
void BCCoreLinks::CompleteMessageRequest(BCProtocolPacket&, WPARAM, int) {}

void BCCoreLinks::RequestServerRelay(int32_t first, int32_t second, int32_t third)
{
    // Without a running session thread the relay request is dropped, not kept for later.
    if (BCSessionProxy* proxy = SessionProxy())
        proxy->SendRelayRequest(first, second, third);
}

void BCCoreLinks::RequestMailCheck(const char*, const char*, const char*, CWnd*) {}
void BCCoreLinks::SendVisibilityIfOnline() {}
void BCCoreLinks::ResumePeerRequests(BCContact*) {}
void BCCoreLinks::ResumeAllPeerRequests() {}
void BCCoreLinks::SendNextPeerRequest() {}
bool BCCoreLinks::IsPeerRequestPending(int32_t, WPARAM) { return false; }
void BCCoreLinks::SweepPendingRequests(int) {}
