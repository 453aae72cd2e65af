// The four dispatchers of the command window and the table of the window
// messages that answer each request. A packet that is cut short or carries
// a bad value is dropped whole; nothing is read past its body.
#include "Dispatch.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "PendingRequests.h"
#include "SessionCodes.h"
#include "ZCException.h"
#include <memory>

namespace {

// Turns numbered session, socket and mail events into handler calls and messages to waiting
// windows. DispatchSessionEvent and DispatchSocketsEvent take ownership of the packet behind
// lParam, and the session one passes server packets to DispatchServerCommand, which tries two row
// tables before its switch. Replies find their window by the 16-bit request sequence, through
// TellWaiting and g_pendingRequests. A ZCException from a short body ends in the entry point that
// owns the packet, so a case should read what it needs before it changes state.
constexpr uint16_t COMMAND_STORED_MESSAGE = 2040;

// Several requests can share one message: 1050, 1060 and 1480 all lead to BC_MSG_SEARCH_REPLY. The
// first matching row wins, so rows that repeat a request must agree.
const struct {
    uint16_t request;
    UINT message;
} g_replyTable[25] = {
    {1190, BC_MSG_LIST_STATE_CHANGED},  {1290, BC_MSG_MAIN_INFO_REPLY},      {1200, BC_MSG_DETAILS_STORED},
    {1300, BC_MSG_AUTHORIZATION_REPLY}, {1180, BC_MSG_PASSWORD_REPLY},       {1020, BC_MSG_REGISTER_REPLY},
    {1180, BC_MSG_PASSWORD_REPLY},      {1010, BC_MSG_PASSWORD_CHECK_REPLY}, {1000, BC_MSG_LOGIN_REPLY},
    {1280, BC_MSG_DELETE_USER_REPLY},   {1050, BC_MSG_SEARCH_REPLY},         {1060, BC_MSG_SEARCH_REPLY},
    {1130, BC_MSG_USER_INFO_REPLY},     {1120, BC_MSG_USER_DETAILS_REPLY},   {1530, BC_MSG_USER_DETAILS_REPLY},
    {1410, BC_MSG_HOME_INFO_STORED},    {1420, BC_MSG_HOME_PAGE_STORED},     {1400, BC_MSG_WORK_INFO_STORED},
    {1470, BC_MSG_WORK_PAGE_STORED},    {1500, BC_MSG_REGISTRATION_NOTES},   {1430, BC_MSG_NOTES_UPDATED},
    {1450, BC_MSG_NOTES_REPLY},         {1480, BC_MSG_SEARCH_REPLY},         {1550, B_WM_TRANSFER_COMMAND},
    {1560, B_WM_TRANSFER_COMMAND},
};

// Posts (message, code, value) to the waiting window of the sequence.
bool TellWaiting(uint16_t sequence, UINT message, WPARAM code, LPARAM value, bool drop)
{
    int index = -1;
    for (int i = 0; i < g_pendingRequests.GetCount() && index < 0; ++i) {
        BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
        // Waiting requests sit under key 0 with their sequence as subkey. The cast lets a subkey
        // held as a signed 16-bit number match: -25536 equals sequence 40000.
        if (entry->m_key == 0 && uint16_t(entry->m_subkey) == sequence)
            index = i;
    }
    if (index < 0)
        return false;
    BCWindowEntry* entry = g_pendingRequests.EntryAt(index);
    entry->Post(message, code, value);
    // Forgetting comes after the post, since it takes away the entry that the pointer came from.
    // It passes the stored subkey and not the sequence, so the signed form matches here too.
    if (drop)
        g_pendingRequests.ForgetByKeyAndSubkey(0, entry->m_subkey);
    return true;
}

// The reply rows that only tell the waiting window: command, message, code.
struct WaitingRow {
    uint16_t command;
    UINT message;
    WPARAM code;
};
// A match here ends the request: DispatchServerCommand passes drop as true for these rows, even
// for 300 and 310, whose code is REPLY_MORE.
const WaitingRow g_waitingRows[] = {
    {180, BC_MSG_MAIN_INFO_REPLY, REPLY_SUCCESS},    {200, BC_MSG_DETAILS_STORED, REPLY_SUCCESS},
    {210, BC_MSG_DETAILS_STORED, REPLY_FAILED},      {300, BC_MSG_USER_DETAILS_REPLY, REPLY_MORE},
    {310, BC_MSG_USER_INFO_REPLY, REPLY_MORE},       {320, BC_MSG_PASSWORD_REPLY, REPLY_SUCCESS},
    {340, BC_MSG_PASSWORD_REPLY, REPLY_FAILED},      {480, BC_MSG_MAIN_INFO_REPLY, REPLY_SUCCESS},
    {490, BC_MSG_MAIN_INFO_REPLY, REPLY_FAILED},     {500, BC_MSG_AUTHORIZATION_REPLY, REPLY_SUCCESS},
    {510, BC_MSG_AUTHORIZATION_REPLY, REPLY_FAILED}, {600, BC_MSG_WORK_PAGE_STORED, REPLY_SUCCESS},
    {610, BC_MSG_WORK_PAGE_STORED, REPLY_FAILED},    {620, BC_MSG_WORK_INFO_STORED, REPLY_SUCCESS},
    {630, BC_MSG_WORK_INFO_STORED, REPLY_FAILED},    {640, BC_MSG_HOME_INFO_STORED, REPLY_SUCCESS},
    {650, BC_MSG_HOME_INFO_STORED, REPLY_FAILED},    {660, BC_MSG_HOME_PAGE_STORED, REPLY_SUCCESS},
    {670, BC_MSG_HOME_PAGE_STORED, REPLY_FAILED},    {680, BC_MSG_NOTES_UPDATED, REPLY_SUCCESS},
    {690, BC_MSG_NOTES_UPDATED, REPLY_FAILED},
};

// The rows that hand the waiting window a copy of the packet.
struct ForwardRow {
    uint16_t command;
    UINT message;
    WPARAM code;
    // Handed on to ForwardReplyPacket. It is false for 740, 760, 800 and 820, each of which has a
    // REPLY_MORE row with the same message where it is true.
    bool drop;
};
const ForwardRow g_forwardRows[] = {
    {280, BC_MSG_USER_DETAILS_REPLY, REPLY_SUCCESS, true}, {290, BC_MSG_USER_INFO_REPLY, REPLY_SUCCESS, true},
    {590, BC_MSG_RANDOM_USER_REPLY, REPLY_SUCCESS, true},  {740, BC_MSG_USER_DETAILS_REPLY, REPLY_SUCCESS, false},
    {750, BC_MSG_USER_DETAILS_REPLY, REPLY_MORE, true},    {760, BC_MSG_WORK_INFO_REPLY, REPLY_SUCCESS, false},
    {770, BC_MSG_WORK_INFO_REPLY, REPLY_MORE, true},       {780, BC_MSG_WORK_PAGE_REPLY, REPLY_SUCCESS, true},
    {790, BC_MSG_WORK_PAGE_REPLY, REPLY_MORE, true},       {800, BC_MSG_HOME_INFO_REPLY, REPLY_SUCCESS, false},
    {810, BC_MSG_HOME_INFO_REPLY, REPLY_MORE, true},       {820, BC_MSG_HOME_PAGE_REPLY, REPLY_SUCCESS, false},
    {830, BC_MSG_HOME_PAGE_REPLY, REPLY_MORE, true},       {850, BC_MSG_NOTES_REPLY, REPLY_SUCCESS, true},
    {860, BC_MSG_NOTES_REPLY, REPLY_MORE, true},           {890, BC_MSG_REGISTRATION_NOTES, REPLY_SUCCESS, true},
    {900, BC_MSG_REGISTRATION_REPLY, REPLY_SUCCESS, true},
};

// A message that other replies fill with a packet: its receivers take the
// value as one, so a reply without a packet gives none rather than its
// sequence.
bool CarriesPackets(UINT message)
{
    // Command 300 posts BC_MSG_USER_DETAILS_REPLY, which the row for 280 sends with a packet, so
    // its value becomes 0. Command 180 posts BC_MSG_MAIN_INFO_REPLY, which has no forward row, and
    // keeps its sequence as the value.
    for (const ForwardRow& row : g_forwardRows)
        if (row.message == message)
            return true;
    return false;
}

bool RegistrationWizardOpen() { return CoreLinks().IsRegistrationWizardOpen(); }

// One server command; the packet is still the caller's unless kept is set.
void DispatchServerCommand(BCProtocolPacket& packet, bool* kept)
{
    const uint16_t command = packet.m_command;
    const uint16_t sequence = packet.m_requestSequence;
    // Both tables are searched before the switch, so a command added to one of them would hide a
    // case of the same number.
    for (const WaitingRow& row : g_waitingRows)
        if (row.command == command) {
            TellWaiting(sequence, row.message, row.code, CarriesPackets(row.message) ? 0 : LPARAM(sequence), true);
            return;
        }
    for (const ForwardRow& row : g_forwardRows)
        if (row.command == command) {
            CoreLinks().ForwardReplyPacket(packet, row.message, row.code, row.drop);
            return;
        }
    switch (command) {
    case 30:
        CoreLinks().RejectWaitingRequest(packet);
        break;
    case 40:
        // Either form of the forced log-off names the owner in the header.
        if (g_owner && packet.m_uin == g_owner->GetUin())
            CoreLinks().HandleConnectionLost(110);
        break;
    case 50:
        OnPasswordAccepted(packet);
        break;
    case 60:
        OnPasswordRefused(packet);
        break;
    case 70:
        OnRegistrationReply70(packet);
        break;
    case 80:
        OnRegistrationReply80(packet);
        break;
    case 90:
        // A resent sign-in restarted the session: what follows the login
        // goes out again as after a reconnect.
        if (CoreLinks().IsLoggedIn())
            g_isReconnect = true;
        // Called after the flag is set, so the handling of the login can already see
        // g_isReconnect.
        CoreLinks().OnLoginAccepted(packet);
        break;
    case 100:
        CoreLinks().OnLoginWrongPassword(packet);
        break;
    case 110:
        OnUserStatusChange(packet);
        break;
    case 120:
        OnUserOffline(packet);
        break;
    case 130:
        OnServerListUpdate(packet);
        break;
    case 140:
        OnUserFound(packet);
        break;
    case 160: {
        uint8_t byte = packet.ReadByte();
        // The byte is read first, so a body without it throws before a message is posted or the
        // waiting entry is dropped.
        TellWaiting(sequence, BC_MSG_SEARCH_REPLY, REPLY_SUCCESS, LPARAM(byte), true);
        break;
    }
    case 220:
        // The packet is handed over here. kept is set only after the call returns, so a throw from
        // it leaves the packet with the dispatcher, which deletes it.
        CollectOfflineMessages(&packet, false);
        *kept = true;
        break;
    case 230:
        CollectOfflineMessages(nullptr, true);
        break;
    case 240:
        CoreLinks().HandleConnectionLost(110);
        break;
    case 250:
        // The answer echoes the login's own sequence.
        TellWaiting(sequence, BC_MSG_LOGIN_REPLY, REPLY_SUCCESS, 2, true);
        break;
    case 260:
    case 270:
    case 930:
    case COMMAND_STORED_MESSAGE:
        // False marks an event that came through the server; DispatchSocketsEvent passes true for
        // one straight from a peer.
        ReceiveUserEvent(packet, false);
        break;
    case 330:
        OnServerNotice330(packet);
        break;
    case 350:
        OnServerRelayReply(packet);
        break;
    case 360:
        OnServerRelayRequest(packet);
        break;
    case 370:
        OnServerRedirect(packet);
        break;
    case 420:
        OnUserFlagsChange(packet);
        break;
    case 440:
        OnAuthorizationRefused(uint32_t(packet.ReadInt()));
        break;
    case 450:
        OnSystemMessage(packet);
        break;
    case 460:
    case 470:
        // Deleted with the right password, or nothing deleted.
        packet.ReadInt();
        // The integer read just before goes unused, but reading it makes a body that is too short
        // throw before the window is told of a result.
        TellWaiting(sequence, BC_MSG_DELETE_USER_REPLY, command == 460 ? REPLY_SUCCESS : REPLY_FAILED, LPARAM(sequence),
                    true);
        break;
    case 520:
        // The handler gets the command number only through the packet, so it is changed before the
        // call to make 520 pass as a stored message.
        packet.m_command = COMMAND_STORED_MESSAGE;
        ReceiveUserEvent(packet, false);
        break;
    case 540:
        OnContactListDone();
        break;
    case 880:
        CoreLinks().OnLoginRefusedText(packet);
        break;
    case 910: {
        // The time lies four bytes into the body and is taken now, before the handler can move the
        // reading position.
        packet.Seek(4);
        int32_t time = packet.ReadInt();
        packet.m_command = COMMAND_STORED_MESSAGE;
        ReceiveUserEvent(packet, false);
        // Recorded only once the event was received: if ReceiveUserEvent throws, the earlier
        // broadcast time stands.
        if (g_owner)
            g_owner->m_preferences.SetLastBroadcastTime(time);
        break;
    }
    case 920:
        // A zero byte asks for nothing. Otherwise the request tells the server which broadcast
        // time and department version the client already holds.
        if (packet.ReadByte() && g_owner)
            if (BCSessionProxy* proxy = CoreLinks().SessionProxy())
                proxy->SendGetServerMessages(g_owner->m_preferences.m_lastBroadcastTime,
                                             g_owner->m_preferences.m_departmentInfo.m_version);
        break;
    default:
        break;
    }
}

} // namespace

UINT ReplyCodeToMessage(uint16_t requestCode)
{
    for (const auto& row : g_replyTable)
        if (row.request == requestCode)
            return row.message;
    // 0 means that no message answers the request, so callers have to test for it.
    return 0;
}

void DispatchSessionEvent(WPARAM code, LPARAM lParam)
{
    // The pointer must not be used before the first switch is through: for the codes handled there
    // lParam can be a sequence or an address instead.
    auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
    switch (code) {
    case B_SESS_SOCKS_AUTH_FAILED:
    case B_SESS_CONNECT_FAILED:
    case B_SESS_PROXY_NOT_FOUND:
    case B_SESS_SOCKS5_FAILED:
        TellWaiting(uint16_t(lParam), B_MSG_SESSION, code, lParam, true);
        return;
    case B_SESS_PROXY_ADDRESS:
        g_proxyAddress = uint32_t(lParam);
        return;
    case B_SESS_LOST: {
        BCSessionProxy* proxy = CoreLinks().SessionProxy();
        // A proxy in state 0 or an open registration wizard makes the loss go unreported. With no
        // proxy and no wizard it is still handled.
        if ((proxy && proxy->GetState() == 0) || RegistrationWizardOpen())
            return;
        CoreLinks().HandleConnectionLost(110);
        return;
    }
    case B_SESS_OUT_OF_RANGE:
        CoreLinks().HandleConnectionLost(110);
        return;
    default:
        break;
    }
    if (!packet)
        return;
    // From here the packet is deleted on every way out, unknown codes and exceptions included,
    // unless release() is called.
    std::unique_ptr<BCProtocolPacket> owned(packet);
    try {
        packet->Seek(0);
        switch (code) {
        case B_SESS_CONNECTED: {
            uint16_t sequence = uint16_t(packet->ReadShort());
            uint32_t address = uint32_t(packet->ReadInt());
            // Only the answer to the latest connect attempt counts. The test for zero keeps a
            // packet with sequence 0 from matching while g_connectSequence is itself 0.
            if (sequence != g_connectSequence || !g_connectSequence)
                break;
            if (BCSessionProxy* proxy = CoreLinks().SessionProxy()) {
                proxy->SetConnected(1);
                proxy->SetConnectPending(0);
            }
            if (g_owner)
                g_owner->m_realIp = address;
            // Told last, so the woken window finds the proxy marked connected and the owner's
            // address stored.
            TellWaiting(sequence, B_MSG_SESSION, REPLY_SUCCESS, LPARAM(sequence), true);
            break;
        }
        case B_SESS_REQUEST_FAILED:
        case B_SESS_NOT_CONNECTED:
            CoreLinks().FailRequest(*packet, code);
            break;
        case B_SESS_REQUEST_ACKED:
            CoreLinks().OnRequestAcked(*packet);
            break;
        case B_SESS_PACKET: {
            // Declared outside the inner try so that the catch can read it: a packet handed over
            // before a throw now belongs to someone else and must be released, not deleted. The
            // rethrow then reaches the outer catch.
            bool kept = false;
            try {
                DispatchServerCommand(*packet, &kept);
            } catch (...) {
                if (kept)
                    owned.release();
                throw;
            }
            if (kept)
                owned.release();
            break;
        }
        default:
            break;
        }
    } catch (const ZCException&) {
        // A body cut short: the command is dropped as a whole.
    }
}

void DispatchSocketsEvent(WPARAM code, LPARAM lParam)
{
    // Here lParam is a number and not a packet, so this code is dealt with before the cast.
    if (code == BC_SOCK_LOST) {
        CancelUserRequests(uint32_t(lParam));
        return;
    }
    auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
    if (!packet)
        return;
    // Only these seven codes bring a packet to own. The rest return before unique_ptr would delete
    // a value that may not be a pointer. A new packet code has to be added here as well as to the
    // switch below, or its packet is neither handled nor freed.
    switch (code) {
    case BC_SOCK_CONNECTED:
    case BC_SOCK_PACKET:
    case BC_SOCK_CANCEL:
    case BC_SOCK_DROP:
    case BC_SOCK_FAILED:
    case BC_SOCK_QUEUED:
    case BC_SOCK_UNREACHABLE:
        break;
    default:
        // Other codes carry no packet of ours.
        return;
    }
    std::unique_ptr<BCProtocolPacket> owned(packet);
    try {
        packet->Seek(0);
        switch (code) {
        case BC_SOCK_CONNECTED: {
            uint16_t sequence = uint16_t(packet->ReadShort());
            uint32_t port = uint32_t(packet->ReadInt());
            // The same test as for the session's connect, against the listener's sequence: a late
            // answer or a zero sequence changes nothing.
            if (sequence != g_listenerSequence || !g_listenerSequence)
                break;
            if (g_owner)
                g_owner->m_port = port;
            if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
                sockets->SetListening(true);
            TellWaiting(sequence, B_MSG_SOCKETS, REPLY_SUCCESS, LPARAM(sequence), true);
            break;
        }
        case BC_SOCK_PACKET:
            switch (packet->m_command) {
            case B_PEER_CANCEL:
                OnPeerEvent(*packet);
                break;
            case B_PEER_ACK:
                OnPeerReply(*packet);
                break;
            case B_PEER_HOLD:
                OnPeerRequestAnswer(*packet);
                break;
            // Nothing to do for these two; leaving the function deletes the packet.
            case B_PEER_HELLO:
            case B_PEER_KEEPALIVE:
                break;
            default:
                // Any other command number from a peer is taken as a user event.
                ReceiveUserEvent(*packet, true);
                break;
            }
            break;
        case BC_SOCK_CANCEL:
        case BC_SOCK_DROP:
            // The code goes along because cancel and drop share this handler.
            OnPeerEventAck(*packet, int(code));
            break;
        case BC_SOCK_FAILED:
            if (packet->m_command == B_PEER_HELLO) {
                // A connect-back that failed: the server relays instead.
                packet->Seek(0);
                // The body's first integer goes to the relay request. A hello is not completed as
                // a message request, here or when it is queued.
                CoreLinks().RequestServerRelay(packet->ReadInt(), 0, 0);
            } else
                CoreLinks().CompleteMessageRequest(*packet, REPLY_DIRECT_FAILED, 1);
            break;
        case BC_SOCK_QUEUED:
            if (packet->m_command != B_PEER_HELLO)
                CoreLinks().CompleteMessageRequest(*packet, REPLY_SUCCESS, 1);
            break;
        case BC_SOCK_UNREACHABLE:
            CoreLinks().CompleteMessageRequest(*packet, REPLY_PEER_CANNOT, 1);
            break;
        default:
            break;
        }
    } catch (const ZCException&) {
    }
}

void OnMailResult(BCProtocolPacket* packet)
{
    if (!packet)
        return;
    std::unique_ptr<BCProtocolPacket> owned(packet);
    try {
        packet->Seek(0);
        int32_t code = packet->ReadInt();
        int32_t value = packet->ReadInt();
        const uint16_t sequence = packet->m_requestSequence;
        // Code 147 is the one result that leaves the request open: its entry is touched here and
        // TellWaiting is told not to drop it. Any other code ends the wait. Both integers are read
        // before this, so a short body leaves the entry alone.
        if (code == 147)
            g_pendingRequests.TouchByKeyAndSubkey(0, int16_t(sequence));
        TellWaiting(sequence, BC_MSG_MAIL_CHECK_RESULT, WPARAM(code), LPARAM(value), code != 147);
    } catch (const ZCException&) {
    }
}
