// The sign-in (1000) up to the database's verdict, the password check (1010)
// and the log-off (1080).
#include "BCCommandDispatcher.h"
#include "BCSettings.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstring>
#include <new>

namespace {

constexpr const char* OLD_VERSION_TEXT =
    "You are using a previous, non-updated version of Kiv.\r\nTo update your version, contact your system "
    "administrator.";
constexpr int BC_LOGOFF_REASON = 31;

struct BCLogin {
    uint32_t listeningPort;
    uint16_t protocolVersion;
    uint16_t platform;
    uint32_t internalAddress;
    uint8_t connectionType;
    uint32_t status;
    uint16_t peerProtocolVersion;
    uint16_t secondValue;
    uint32_t publishedAddress;
};

// The body of 1000; 0 when it is shorter than its fields.
int ReadLogin(BCServerPacket* packet, BCLogin* login)
{
    packet->Rewind();
    login->listeningPort = packet->GetU32();
    packet->GetString(nullptr, 0); // the password is the database thread's
    login->protocolVersion = packet->GetU16();
    login->platform = packet->GetU16();
    login->internalAddress = packet->GetU32();
    login->connectionType = packet->GetU8();
    login->status = packet->GetU32();
    login->peerProtocolVersion = packet->GetU16();
    login->secondValue = packet->GetU16();
    login->publishedAddress = packet->GetU32();
    int ok = !packet->IsBad();
    packet->Rewind();
    return ok;
}

void ApplyLogin(BCSession* s, const BCLogin& login, const BCServerPacket& packet)
{
    s->listeningPort = login.listeningPort;
    s->protocolVersion = login.protocolVersion;
    s->platform = login.platform;
    s->internalAddress = login.internalAddress;
    s->connectionType = login.connectionType;
    s->status = login.status;
    s->previousStatus = 0;
    s->peerProtocolVersion = login.peerProtocolVersion;
    s->secondValue = login.secondValue;
    s->publishedAddress = login.publishedAddress;
    s->clientAddress = packet.GetAddress();
    s->sourceAddress = packet.GetAddressIp();
    s->nextSequence = 0;
    s->helloSequence = packet.GetSequence();
    s->helloTime = ServerNow();
}

void LogAddress(uint32_t uin, const sockaddr_in& from)
{
    const uint8_t* ip = reinterpret_cast<const uint8_t*>(&from.sin_addr.s_addr);
    WriteServerLog(BC_LOG_DEBUG, "User %d IP %d.%d.%d.%d:%d", int(uin), ip[0], ip[1], ip[2], ip[3], int(from.sin_port));
}

// A sign-in refused: a wrong password (or a disabled user), or busy when the
// database could not check it.
void LogRefusal(const BCServerPacket& reply, uint32_t uin)
{
    if (reply.GetCommand() == BC_CMD_BUSY)
        WriteServerLog(BC_LOG_INFO, "User Hello Busy %d", int(uin));
    else
        WriteServerLog(BC_LOG_INFO, "User gave wrong password %d", int(uin));
}

} // namespace

void BCCommandDispatcher::DropPendingHello(uint32_t uin)
{
    auto it = m_signIn.pendingHellos.find(uin);
    if (it == m_signIn.pendingHellos.end())
        return;
    delete it->second;
    m_signIn.pendingHellos.erase(it);
}

void BCCommandDispatcher::HandleUserHello(BCOnlineUser*, BCServerPacket* packet)
{
    const uint32_t uin = packet->GetUin();
    WriteServerLog(BC_LOG_DEBUG, "User Hello %d", int(uin));
    BCLogin login;
    if (uin == 0 || !ReadLogin(packet, &login)) {
        m_core->LogMalformed(packet->GetAddress(), "sign-in");
        delete packet;
        return;
    }

    BCOnlineUser* user = m_core->GetUserTable().Find(uin);
    // A resent 1000 (its acknowledgement was lost) is the sign-in under way:
    // acknowledged again, nothing new begins, its answer goes by its resend.
    const uint32_t now = ServerNow();
    auto waiting = m_signIn.pendingHellos.find(uin);
    for (BCSession* s :
         {user ? user->session : nullptr, waiting != m_signIn.pendingHellos.end() ? waiting->second : nullptr}) {
        if (s && SameAddress(s->clientAddress, packet->GetAddress()) && s->IsResentHello(packet->GetSequence(), now)) {
            WriteServerLog(BC_LOG_DEBUG, "User Hello Resent %d", int(uin));
            delete packet;
            return;
        }
    }
    // An address that keeps giving wrong passwords is answered busy, and
    // no digest is computed for it.
    if (!m_core->GetGuessLimit().MayCheck(packet->GetAddressIp())) {
        WriteServerLog(BC_LOG_INFO, "User Hello Busy %d", int(uin));
        SendBusyUnknown(*packet);
        delete packet;
        return;
    }
    if (user && user->IsSignedIn()) {
        WriteServerLog(BC_LOG_DEBUG, "User Hello Online %d", int(uin));
        if (user->session->clientAddress.sin_addr.s_addr != packet->GetAddressIp()) {
            SendAlreadyConnected(*packet);
            WriteServerLog(BC_LOG_DEBUG, "User Hello Already Reg%d", int(uin));
            delete packet;
            return;
        }
        if (user->state != BC_USER_CHECKING) {
            // A live sign-in ends only once the newcomer's password is right.
            auto* pending = new (std::nothrow) BCSession;
            if (!pending) {
                delete packet;
                return;
            }
            ApplyLogin(pending, login, *packet);
            if (login.protocolVersion < BC_OLDEST_PROTOCOL) {
                packet->SetupReply(nullptr, BC_CMD_LOGIN_REFUSED, 0);
                packet->PutString(OLD_VERSION_TEXT);
                m_core->SendDirect(*packet);
                delete packet;
                delete pending;
                return;
            }
            pending->CheckDuplicate(packet->GetSequence());
            DropPendingHello(uin);
            m_signIn.pendingHellos[uin] = pending;
            if (!PostRequest(packet)) {
                DropPendingHello(uin);
                delete packet;
            }
            return;
        }
        m_core->TakeUserOffline(user, 1);
        WriteServerLog(BC_LOG_DEBUG, "User Hello Reconnect %d", int(uin));
    }
    DropPendingHello(uin); // this sign-in is the newer one

    if (!user)
        user = m_core->GetUserTable().FindOrCreate(uin);
    if (user && user->session)
        m_core->TakeUserOffline(user, 1); // a session left behind without a sign-in
    BCSession* session = user ? m_core->CreateSession(user) : nullptr;
    if (!session) {
        delete packet;
        return;
    }
    ApplyLogin(session, login, *packet);
    LogAddress(uin, packet->GetAddress());
    user->state = BC_USER_CHECKING;

    if (login.protocolVersion < BC_OLDEST_PROTOCOL) {
        SendOldVersionNotice(user, packet);
        return;
    }
    // A resent 1000 runs the whole sign-in again, so the result is not used.
    session->CheckDuplicate(packet->GetSequence());
    MoveToKeepAliveTail(user, BC_KEEPALIVE_INTERVAL + BC_SIGN_IN_GRACE);
    // Without a database thread the user waits in the check until the
    // keep-alive deadline passes.
    if (!PostRequest(packet))
        delete packet;
}

void BCCommandDispatcher::SendOldVersionNotice(BCOnlineUser* user, BCServerPacket* packet)
{
    packet->SetupReply(user, BC_CMD_LOGIN_REFUSED, user->session->NextSequence());
    packet->PutString(OLD_VERSION_TEXT);
    user->state = BC_USER_IDLE;
    m_core->SendDirect(*packet);
    delete packet;
    m_core->TakeUserOffline(user, 0);
}

// The verdict of a password check for a sign-in (90, 100 or 880): the entry
// that took the reply, or null when nobody waits for it any more.
BCOnlineUser* BCCommandDispatcher::HandleLoginVerdict(BCServerPacket* reply)
{
    const uint32_t uin = reply->GetUin();
    CountPasswordVerdict(*reply, BC_CMD_WRONG_PASSWORD);
    BCOnlineUser* user = m_core->GetUserTable().Find(uin);
    if (!user)
        return nullptr;
    const bool accepted = reply->GetCommand() == BC_CMD_LOGIN_ANSWER;
    // A verdict belongs to the sign-in that asked for it: same address and
    // port, same sign-in datagram. Digests finish in any order, and a
    // sign-in that went away may have been followed by another.
    auto asked = [reply](const BCSession* s) {
        return SameAddress(s->clientAddress, reply->GetAddress()) && s->helloSequence == reply->GetSequence();
    };
    auto it = m_signIn.pendingHellos.find(uin);
    if (it != m_signIn.pendingHellos.end() && asked(it->second)) {
        BCSession* pending = it->second;
        m_signIn.pendingHellos.erase(it);
        if (!accepted) {
            // The live sign-in stays; the newcomer hears the refusal once.
            reply->SetupEcho(nullptr, reply->GetCommand(), pending->NextSequence());
            reply->address = pending->clientAddress;
            m_core->SendDirect(*reply);
            LogRefusal(*reply, uin);
            delete pending;
            return nullptr;
        }
        if (user->IsSignedIn())
            WriteServerLog(BC_LOG_DEBUG, "User Hello Reconnect %d", int(uin));
        if (user->session)
            m_core->TakeUserOffline(user, 1);
        pending->owner = user;
        user->session = pending;
        LogAddress(uin, pending->clientAddress);
        user->state = BC_USER_CHECKING;
        MoveToKeepAliveTail(user, BC_KEEPALIVE_INTERVAL + BC_SIGN_IN_GRACE);
    } else if (user->state != BC_USER_CHECKING || !user->session || !asked(user->session)) {
        // Only the sign-in that asked, still waiting, from that address.
        return nullptr;
    }
    if (accepted)
        SendLoginAccepted(user, reply);
    else
        SendWrongPassword(user, reply);
    return user;
}

void BCCommandDispatcher::SendLoginAccepted(BCOnlineUser* user, BCServerPacket* packet)
{
    BCSession* s = user->session;
    packet->Rewind();
    s->mustChangePassword = packet->GetU8();
    s->mayBroadcast = packet->GetU8();
    s->department = int32_t(packet->GetU32());

    BCSettings& settings = GetServerSettings();
    settings.Lock();
    const int32_t departmentsVersion = settings.departments.GetListVersion();
    settings.Unlock();

    packet->SetupReply(user, BC_CMD_LOGIN_ANSWER, s->NextSequence());
    packet->PutU32(s->sourceAddress);
    packet->PutU16(0); // server list
    packet->PutU16(0); // system messages
    packet->PutU16(m_lists.externalsVersion);
    packet->PutU16(0); // tips
    packet->PutU32(uint32_t(departmentsVersion));
    packet->PutU8(s->mustChangePassword);
    packet->PutU8(s->mayBroadcast);
    packet->PutU16(BC_PENDING_EXPIRY);
    packet->PutU16(0); // post-login delay
    packet->PutU16(uint16_t(BC_KEEPALIVE_INTERVAL));
    packet->PutU16(BC_KEEPALIVE_ACK_TIMEOUT);
    packet->PutU16(BC_CLIENT_RESEND_TIMEOUT);
    packet->PutU16(BC_CLIENT_RETRIES);
    m_core->SendReliable(user, packet);
    user->state = BC_USER_ACCEPTED;
    WriteServerLog(BC_LOG_INFO, "User Online %d", int(user->uin));
}

void BCCommandDispatcher::SendWrongPassword(BCOnlineUser* user, BCServerPacket* packet)
{
    // The body that the database thread left (the disable text of 880) goes
    // as it is; going off line drops it from the window, so it goes once.
    packet->SetupEcho(user, packet->GetCommand(), user->session->NextSequence());
    m_core->SendReliable(user, packet);
    LogRefusal(*packet, user->uin);
    m_core->TakeUserOffline(user, 1);
}

// The verdict of a check that ran: refused counts against the asker's
// address, the busy answer of a database that could not check is neither,
// any other (accepted, or a disabled user's refusal) was the right password.
void BCCommandDispatcher::CountPasswordVerdict(const BCServerPacket& reply, uint16_t refused)
{
    const uint16_t command = reply.GetCommand();
    if (command == BC_CMD_BUSY)
        return;
    if (command == refused)
        m_core->GetGuessLimit().Failed(reply.GetAddressIp());
    else
        m_core->GetGuessLimit().Succeeded(reply.GetAddressIp());
}

void BCCommandDispatcher::HandleCheckPassword(BCOnlineUser* user, BCServerPacket* packet)
{
    WriteServerLog(BC_LOG_DEBUG, "User CheckPassword");
    HandleCheckPasswordLoggedIn(user, packet);
    WriteServerLog(BC_LOG_DEBUG, "User CheckPassword Sent");
}

void BCCommandDispatcher::HandleCheckPasswordLoggedIn(BCOnlineUser*, BCServerPacket* packet)
{
    if (!m_core->GetGuessLimit().MayCheck(packet->GetAddressIp()) || !PostRequest(packet)) {
        SendBusyUnknown(*packet);
        delete packet;
    }
}

void BCCommandDispatcher::HandleLogoff(BCOnlineUser*, BCServerPacket* packet)
{
    BCOnlineUser* user = m_core->FindSignedIn(packet->GetUin(), packet->GetAddress());
    char reason[BC_MAX_BODY + 1];
    packet->Rewind();
    if (user && packet->GetString(reason, sizeof reason)) {
        reason[BC_LOGOFF_REASON] = '\0';
        // Only other reasons than the user's own disconnect get 40.
        m_core->TakeUserOffline(user, strncmp(reason, "B_USER_DISC", 11) == 0);
    }
    delete packet;
}
