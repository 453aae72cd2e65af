// The session proxy: thread control, stamping and the request builders.
#include "BCSessionProxy.h"
#include "BCSessionThread.h"
#include "ClientMessages.h"
#include "SessionCodes.h"
#include <cstring>

namespace {

// Request numbers run up to 32766 and then start again at 1, so wrapping does not produce 0.
constexpr uint16_t LAST_REQUEST_SEQUENCE = 32766;
constexpr uint16_t RECORD_VERSION = 122;
constexpr int CONTACTS_PER_LIST = 100;

// Stream strings: a null text is written as an empty one.
const char* Text(const char* text) { return text ? text : ""; }

} // namespace

// Stop returns at once when no thread was started or it was already stopped, so an earlier
// explicit Stop does no harm.
BCSessionProxy::~BCSessionProxy() { Stop(); }

// Starts the session thread and blocks until it has either signalled that it is ready or ended.
// Only on success are the members set; on failure the result is 0 and nothing is left to stop.
int BCSessionProxy::Start(HWND commandWindow)
{
    HANDLE ready = ::CreateEventA(nullptr, FALSE, FALSE, BC_SESSION_EVENT_NAME);
    if (!ready)
        return 0;
    // Created suspended, so that m_bAutoDelete can be cleared before the thread runs. Otherwise
    // the object could delete itself at its end, while the waits here and in Stop still use its
    // handle.
    auto* thread = static_cast<BCSessionThread*>(
        AfxBeginThread(RUNTIME_CLASS(BCSessionThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!thread) {
        ::CloseHandle(ready);
        return 0;
    }
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // A thread whose window could not be made never sets the event.
    HANDLE waits[2] = {ready, thread->m_hThread};
    // Index 0 is the event and index 1 the thread, so any result but WAIT_OBJECT_0 means there is
    // no usable session window.
    DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    ::CloseHandle(ready);
    if (woke != WAIT_OBJECT_0) {
        ::WaitForSingleObject(thread->m_hThread, INFINITE);
        // With automatic deletion off, the thread object has to be deleted here, and only after
        // the thread has ended.
        delete thread;
        return 0;
    }
    // The thread is held still while its window handle is read.
    thread->SuspendThread();
    m_sessionWindow = thread->m_pMainWnd ? thread->m_pMainWnd->m_hWnd : nullptr;
    thread->ResumeThread();
    m_thread = thread;
    m_commandWindow = commandWindow;
    ::PostMessageA(m_sessionWindow, B_MSG_SESSION, B_SESS_START, reinterpret_cast<LPARAM>(commandWindow));
    return 1;
}

// The disconnect is posted before the quit order, and the session thread takes them in that order.
// The wait has no time limit and handles no messages, so the session thread must not wait for this
// one while it ends. The thread object is deleted only once the thread is gone.
void BCSessionProxy::Stop()
{
    if (!m_sessionWindow || !m_thread)
        return;
    Disconnect(1);
    ::PostMessageA(m_sessionWindow, B_MSG_SESSION, B_SESS_QUIT, 0);
    ::WaitForSingleObject(m_thread->m_hThread, INFINITE);
    delete m_thread;
    m_thread = nullptr;
    m_sessionWindow = nullptr;
}

// Does nothing unless a connection exists or is being made. A nonzero discard makes the session
// delete its waiting requests; 0 has them reported as failed. The state is reset at once, without
// waiting for the session, so requests made after this call are turned back.
void BCSessionProxy::Disconnect(int discard)
{
    if (!m_connected && !m_connectPending)
        return;
    ::PostMessageA(m_sessionWindow, B_MSG_SESSION, B_SESS_DISCONNECT, discard);
    m_state = -1;
    m_connected = 0;
    m_connectPending = 0;
    m_connectSequence = 0;
}

// Stamps the packet with the request number and the owner's UIN and gives it away; callers must
// not use it afterwards. When the state is not positive, the packet goes to the command window as
// not connected, so the caller still gets a number it can match. This number is separate from
// m_sequence, which starts as 0 and is assigned in BCSessionCore::Send.
uint16_t BCSessionProxy::PostRequest(WPARAM code, BCProtocolPacket* packet)
{
    uint16_t sequence = m_requestSequence;
    packet->m_requestSequence = sequence;
    packet->m_uin = m_ownerUin;
    bool posted = m_state > 0 ? ::PostMessageA(m_sessionWindow, B_MSG_SESSION, code, reinterpret_cast<LPARAM>(packet))
                              : ::PostMessageA(m_commandWindow, B_MSG_SESSION, B_SESS_NOT_CONNECTED,
                                               reinterpret_cast<LPARAM>(packet));
    if (!posted)
        delete packet; // the core's sweep of pending requests fails it
    // The number moves on even when posting failed: 32765 is followed by 32766, and that by 1.
    m_requestSequence = sequence >= LAST_REQUEST_SEQUENCE ? 1 : uint16_t(sequence + 1);
    return sequence;
}

// Raises the state to 1 for a single request, so that PostRequest lets it through before sign-in.
// The state afterwards is the given one, not the earlier one, so a request sent this way during a
// signed-in session would cause later ones to be turned back.
uint16_t BCSessionProxy::PostBeforeLogin(WPARAM code, BCProtocolPacket* packet, int32_t stateAfter)
{
    m_state = 1;
    uint16_t sequence = PostRequest(code, packet);
    m_state = stateAfter;
    return sequence;
}

// Serves every request whose body is one 32-bit value, including versions, groups and tip numbers.
// Signed values keep their bits through the casts: -1 is written as -1.
uint16_t BCSessionProxy::PostUin(uint16_t command, uint32_t uin)
{
    auto* p = new BCProtocolPacket(command, 0);
    p->WriteLong(int32_t(uin));
    return Post(p);
}

uint16_t BCSessionProxy::PostText(uint16_t command, const char* text)
{
    auto* p = new BCProtocolPacket(command, 0);
    p->WriteString(Text(text));
    return Post(p);
}

// The fields are written in the order their reader expects, which differs from the parameters: the
// firewall timeout goes before the connection type. Null texts become empty strings, so the layout
// stays the same without a proxy.
uint16_t BCSessionProxy::Connect(const char* serverHost, int32_t serverPort, uint8_t connectionType,
                                 int32_t firewallTimeout, int32_t proxyPort, const char* proxyHost,
                                 uint8_t socksVersion, uint8_t socksAuth, const char* socksUser,
                                 const char* socksPassword)
{
    auto* p = new BCProtocolPacket(B_SESS_CONNECT, 0);
    p->WriteString(Text(serverHost));
    p->WriteLong(serverPort);
    p->WriteLong(firewallTimeout);
    p->WriteByte(connectionType);
    p->WriteLong(proxyPort);
    p->WriteString(Text(proxyHost));
    p->WriteByte(socksVersion);
    p->WriteByte(socksAuth);
    p->WriteString(Text(socksUser));
    p->WriteString(Text(socksPassword));
    m_connectSequence = PostBeforeLogin(B_SESS_CONNECT, p, -1);
    // A pending connect is enough for Disconnect to act, so an attempt can be given up before it
    // succeeds.
    m_connectPending = 1;
    return m_connectSequence;
}

// The UIN is posted ahead of the sign-in, because a new connect order has set the session's own to
// 0 and messages are taken in order. Afterwards the state is 0, so ordinary requests are still
// turned back.
uint16_t BCSessionProxy::SendLogin(const BCLoginDetails& login)
{
    ::PostMessageA(m_sessionWindow, B_MSG_SESSION, B_SESS_SET_UIN, LPARAM(login.uin));
    auto* p = new BCProtocolPacket(BC_CMD_LOGIN, 0);
    p->WriteLong(login.listeningPort);
    p->WriteString(Text(login.password));
    p->WriteShort(int16_t(RECORD_VERSION));
    p->WriteShort(int16_t(login.platform));
    p->WriteLong(int32_t(login.realIp));
    p->WriteByte(login.connectionType);
    p->WriteLong(int32_t(login.status));
    p->WriteShort(2);
    p->WriteShort(0);
    // The published address is sent only for connection type 2; the other types write 0 in its
    // place, which keeps the later fields at their offsets.
    p->WriteLong(int32_t(login.connectionType == 2 ? login.publishedAddress : 0));
    p->WriteLong(int32_t(login.clientVersion));
    return PostBeforeLogin(107, p, 0);
}

// Like a sign-in this sets the session's UIN first, but the state returns to -1 rather than 0.
uint16_t BCSessionProxy::SendCheckPassword(uint32_t uin, const char* password)
{
    ::PostMessageA(m_sessionWindow, B_MSG_SESSION, B_SESS_SET_UIN, LPARAM(uin));
    auto* p = new BCProtocolPacket(BC_CMD_CHECK_PASSWORD, 0);
    p->WriteLong(int32_t(uin));
    p->WriteString(Text(password));
    p->WriteShort(int16_t(RECORD_VERSION));
    return PostBeforeLogin(107, p, -1);
}

// Sends the contacts whose list state is 0 or 2 in lists of at most 100 and returns the number of
// lists, not a request number. 250 such contacts give lists of 100, 100 and 50; 200 give 100, 100
// and an empty one; none give a single empty list.
int BCSessionProxy::SendContactList(const std::vector<BCListedContact>& contacts)
{
    std::vector<uint32_t> batch;
    int posted = 0;
    auto flush = [&] {
        auto* p = new BCProtocolPacket(BC_CMD_CONTACT_LIST, 0);
        // The count is one byte, so CONTACTS_PER_LIST must not go above 255.
        p->WriteByte(uint8_t(batch.size()));
        for (uint32_t uin : batch)
            p->WriteLong(int32_t(uin));
        Post(p);
        ++posted;
        batch.clear();
    };
    for (const BCListedContact& c : contacts) {
        if (c.listState != 0 && c.listState != 2)
            continue;
        batch.push_back(c.uin);
        if (batch.size() == CONTACTS_PER_LIST)
            flush();
    }
    flush(); // always one more, so the server sees where the list ends
    return posted;
}

uint16_t BCSessionProxy::SendAckOfflineMessages(int32_t date)
{
    auto* p = new BCProtocolPacket(1090, 0);
    p->WriteLong(date);
    return Post(p);
}

uint16_t BCSessionProxy::SendGetOfflineMessages() { return Post(new BCProtocolPacket(1100, 0)); }

uint16_t BCSessionProxy::SendMessageThroughServer(uint32_t uin, uint16_t eventType, const char* text)
{
    auto* p = new BCProtocolPacket(BC_CMD_STORED_MESSAGE, 0);
    p->WriteLong(int32_t(uin));
    p->WriteShort(int16_t(eventType));
    p->WriteString(Text(text));
    return Post(p);
}

// The body is the same as in SendMessageThroughServer; only the command differs.
uint16_t BCSessionProxy::SendNoticeThroughServer(uint32_t uin, uint16_t eventType, const char* text)
{
    auto* p = new BCProtocolPacket(BC_CMD_SEND_MESSAGE, 0);
    p->WriteLong(int32_t(uin));
    p->WriteShort(int16_t(eventType));
    p->WriteString(Text(text));
    return Post(p);
}

uint16_t BCSessionProxy::SendFetchUser(uint32_t uin) { return PostUin(1120, uin); }

uint16_t BCSessionProxy::SendChangePassword(const char* password) { return PostText(1180, password); }

uint16_t BCSessionProxy::SendGetServerList(int32_t version) { return PostUin(1210, uint32_t(version)); }

uint16_t BCSessionProxy::SendGetExternals(int32_t version) { return PostUin(1220, uint32_t(version)); }

uint16_t BCSessionProxy::SendGetTip(int32_t number) { return PostUin(1230, uint32_t(number)); }

uint16_t BCSessionProxy::SendStatus(uint32_t status) { return PostUin(1240, status); }

uint16_t BCSessionProxy::SendConnectionTest() { return PostBeforeLogin(107, new BCProtocolPacket(1260, 0), -1); }

uint16_t BCSessionProxy::SendGetSystemMessages(int32_t version) { return PostUin(1270, uint32_t(version)); }

uint16_t BCSessionProxy::SendDeleteUser(uint32_t uin, const char* password)
{
    auto* p = new BCProtocolPacket(1280, 0);
    p->WriteLong(int32_t(uin));
    p->WriteString(Text(password));
    return Post(p);
}

uint16_t BCSessionProxy::SendUpdateMainInfo(const char* nickname, const char* firstName, const char* lastName,
                                            const char* email)
{
    auto* p = new BCProtocolPacket(1290, 0);
    // The four texts have no labels, so their order here is what tells them apart.
    for (const char* text : {nickname, firstName, lastName, email})
        p->WriteString(Text(text));
    return Post(p);
}

uint16_t BCSessionProxy::SendSetAuthorization(uint8_t mode)
{
    auto* p = new BCProtocolPacket(1300, 0);
    p->WriteByte(mode);
    return Post(p);
}

uint16_t BCSessionProxy::SendVisibility(uint8_t value)
{
    auto* p = new BCProtocolPacket(1320, 0);
    p->WriteByte(value);
    return Post(p);
}

uint16_t BCSessionProxy::SendAddToServerList(uint32_t uin) { return PostUin(1340, uin); }

// Copies 4, 4, 4, 1, 4, 4 and 2 bytes, 23 in all, and each read must match the width of its write.
// The record stays with the caller, with its read position moved to the end of these fields.
uint16_t BCSessionProxy::SendRelayReply(BCProtocolPacket& record)
{
    // The connect-back record as its producer wrote it, field by field.
    auto* p = new BCProtocolPacket(BC_CMD_RELAY_ANSWER, 0);
    record.Seek(0);
    p->WriteLong(record.ReadLong());
    p->WriteLong(record.ReadLong());
    p->WriteLong(record.ReadLong());
    p->WriteByte(record.ReadByte());
    p->WriteLong(record.ReadLong());
    p->WriteLong(record.ReadLong());
    p->WriteShort(record.ReadShort());
    return Post(p);
}

uint16_t BCSessionProxy::SendRelayRequest(int32_t first, int32_t second, int32_t third)
{
    auto* p = new BCProtocolPacket(BC_CMD_RELAY_REQUEST, 0);
    p->WriteLong(first);
    p->WriteLong(second);
    p->WriteLong(third);
    return Post(p);
}

uint16_t BCSessionProxy::SendSetRandomGroup(int32_t group) { return PostUin(1380, uint32_t(group)); }

uint16_t BCSessionProxy::SendFindRandomUser(int32_t group) { return PostUin(1390, uint32_t(group)); }

uint16_t BCSessionProxy::SendUpdateHomePage(const char* text) { return PostText(1420, text); }

uint16_t BCSessionProxy::SendUpdateNotes(const char* text) { return PostText(1430, text); }

uint16_t BCSessionProxy::SendGetNotes(uint32_t uin) { return PostUin(1450, uin); }

uint16_t BCSessionProxy::SendUpdateWorkPage(const char* text) { return PostText(1470, text); }

uint16_t BCSessionProxy::SendRegistrationQuery() { return PostBeforeLogin(107, new BCProtocolPacket(1500, 0), -1); }

uint16_t BCSessionProxy::SendGetDepartments(int32_t version) { return PostUin(1520, uint32_t(version)); }

uint16_t BCSessionProxy::SendGetUserInfo(uint32_t uin) { return PostUin(1530, uin); }

uint16_t BCSessionProxy::SendGetServerMessages(int32_t time, int32_t department)
{
    auto* p = new BCProtocolPacket(BC_CMD_GET_SERVER_MESSAGES, 0);
    p->WriteLong(time);
    p->WriteLong(department);
    return Post(p);
}

// Joins the four texts into one block, with 0xFE between them and a 0 at the end. Kind 5 goes out
// as a server message, any other kind as a user broadcast.
uint16_t BCSessionProxy::SendBroadcast(int kind, int32_t department, const char* subject, const char* text,
                                       const char* link, const char* caption)
{
    auto* p = new BCProtocolPacket(kind == 5 ? BC_CMD_SERVER_MESSAGE : BC_CMD_USER_BROADCAST, 0);
    const char* parts[] = {Text(subject), Text(text), Text(link), Text(caption)};
    // Starts at 4 for the three separators and the final 0. The texts "Hi" and "ok" with no link
    // or caption give 4 + 2 + 2 = 8: Hi, FE, ok, FE, FE, 0. Missing texts keep their separators,
    // so each field stays in its place.
    size_t n = 4;
    for (const char* part : parts)
        n += strlen(part);
    p->WriteLong(department);
    p->WriteShort(20);
    p->WriteShort(int16_t(n));
    for (int i = 0; i < 4; ++i) {
        p->WriteBlock(parts[i], int(strlen(parts[i])));
        p->WriteByte(i < 3 ? 0xFE : 0);
    }
    return Post(p);
}
