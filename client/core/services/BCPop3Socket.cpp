// The mailbox check's dialogue with the POP3 server and the shared list of
// the mail it has seen.
#include "BCPop3Socket.h"
#include "CommandLine.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include <cstring>
#include <memory>

namespace {

// What every check of the program shares; the user-interface thread reads
// the count and the list too, so both stay behind the lock.
struct Pop3Shared {
    Pop3Shared() { InitializeCriticalSection(&lock); }
    ~Pop3Shared() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::string user;
    std::string password;
    // Messages in the mailbox by the last STAT reply; a new socket sets it back to 0.
    uint32_t count = 0;
    uint32_t size = 0;
    // The message being fetched, counted from 1 as POP3 does; its place in the seen list is index
    // - 1.
    uint32_t index = 0;
    // Set when a check got through to the last message, and cleared by Quit. OnStatReply may skip
    // the listing only while it is set.
    bool done = false;
    // Kept in mailbox order, which FetchNext relies on when it lines messages up with their
    // places.
    std::vector<std::unique_ptr<BCMailHeader>> seen;
};

Pop3Shared& Shared()
{
    // Built on first use, so the critical section is ready before any lock is taken.
    static Pop3Shared shared;
    return shared;
}

class Pop3Lock {
public:
    Pop3Lock() { EnterCriticalSection(&Shared().lock); }
    ~Pop3Lock() { LeaveCriticalSection(&Shared().lock); }
    Pop3Lock(const Pop3Lock&) = delete;
    Pop3Lock& operator=(const Pop3Lock&) = delete;
};

void Wipe(std::string& secret)
{
    // clear() alone would leave the characters in memory, and SecureZeroMemory is not optimized
    // away.
    if (!secret.empty())
        SecureZeroMemory(&secret[0], secret.size());
    secret.clear();
}

// A decimal number below 2^31 at text[*at]; moves past it.
bool ReadNumber(const std::string& text, size_t* at, uint32_t* value)
{
    size_t i = *at;
    uint64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + uint32_t(text[i] - '0');
        // Tested after every digit, so v stays small enough for the next multiplication however
        // long the number is: 2147483647 passes, 2147483648 is refused. The caller's position and
        // value change only on success.
        if (v > 0x7FFFFFFF)
            return false;
        ++i;
    }
    if (i == *at)
        return false;
    *at = i;
    *value = uint32_t(v);
    return true;
}

// The value of a header field: from one character after the name to the
// line break; empty when the name or the line break is missing. The name
// counts only at the start of a line, so "X-Original-From:" is not "From:".
std::string GetHeaderField(const std::string& text, const char* name, bool* found)
{
    size_t at = text.find("\r\n" + std::string(name));
    *found = at != std::string::npos;
    if (!*found)
        return std::string();
    at += 2;
    // In "\r\nFrom: ann" the match is at 0 and the name at 2, so the value starts at 2 + 5 + 1 =
    // 8, past the blank. For a bare "Date:" the start lands one beyond the line's end, which the
    // test below turns into an empty value.
    const size_t start = at + strlen(name) + 1;
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos || start > end)
        return std::string();
    return text.substr(start, end - start);
}

const char TOP_END[] = "\r\n.\r\n";
// Without the terminating null, which sizeof would count.
constexpr size_t TOP_END_LENGTH = 5;

} // namespace

std::vector<BCMailHeader> GetSeenMailCopy()
{
    Pop3Lock lock;
    std::vector<BCMailHeader> copy;
    copy.reserve(Shared().seen.size());
    for (const auto& header : Shared().seen)
        copy.push_back(*header);
    return copy;
}

// The number is the whole mailbox count from the last STAT reply, not only the messages that are
// new.
uint32_t BCPop3Socket::GetNewMailCount()
{
    Pop3Lock lock;
    return Shared().count;
}

BCPop3Socket::BCPop3Socket(const char* user, const char* password, UINT notify, HWND owner, BCNetSettings* settings,
                           BCPeerAddress* address)
    : BCPacketConnection(notify, owner, settings, address)
{
    {
        Pop3Lock lock;
        Shared().user = user ? user : "";
        // Wiped before the assignment, which could otherwise leave part of a longer old password
        // behind.
        Wipe(Shared().password);
        Shared().password = password ? password : "";
        // With the count at 0, the first STAT of a new socket cannot pass for unchanged unless the
        // mailbox is empty, so its messages are listed.
        Shared().count = 0;
    }
    Report(1, reinterpret_cast<LPARAM>(this));
}

BCPop3Socket::~BCPop3Socket()
{
    // Still set when the check broke off between the TOP reply and the UIDL reply. The seen list
    // outlives the socket for the next check.
    delete m_current;
    Pop3Lock lock;
    Shared().user.clear();
    Wipe(Shared().password);
}

void BCPop3Socket::SetUser(const char* text)
{
    Pop3Lock lock;
    Shared().user = text ? text : "";
}

void BCPop3Socket::SetPassword(const char* text)
{
    Pop3Lock lock;
    Wipe(Shared().password);
    Shared().password = text ? text : "";
}

void BCPop3Socket::Reset()
{
    BCPacketConnection::Reset();
    m_pop3State = BC_POP3_GREETING;
    m_proxyStep = PROXY_NONE;
    m_held.clear();
    m_reply.clear();
    m_topTail.clear();
}

int BCPop3Socket::Create(int port)
{
    (void)port; // an outgoing connection takes any local port
    return BCEventSocket::Create(SOCK_STREAM, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
}

// Returns 1 when the connection attempt is under way and 0 when it failed at once; the owner has
// then already been told through OnConnected.
int BCPop3Socket::Connect(void* context)
{
    (void)context;
    CopyPeerAddress();
    m_pop3State = BC_POP3_GREETING;
    m_state = BC_CONN_CONNECTING;
    if (!IsOpen() && !Create(0)) {
        OnConnected(int(BC_POP3_UNREACHABLE));
        return 0;
    }
    m_proxyStep = PROXY_NONE;
    const bool proxied = UsesProxy();
    if (!BCEventSocket::Connect(proxied ? m_settings->m_socksIp : m_ip,
                                proxied ? m_settings->m_socksPort : uint16_t(m_port))) {
        OnConnected(int(BC_POP3_UNREACHABLE));
        return 0;
    }
    return 1;
}

void BCPop3Socket::OnConnect(int error) { OnConnected(error); }

void BCPop3Socket::OnConnected(int result)
{
    // With a proxy, the first success only means that the proxy was reached, so its handshake has
    // to run before the mail server can greet.
    if (result == 0 && UsesProxy() && m_proxyStep == PROXY_NONE) {
        StartProxy();
        return;
    }
    if (result == 0) {
        m_state = BC_CONN_CONNECTED;
        return; // the greeting starts the dialogue
    }
    // Set before closing and reporting, so that a later close notice stays silent in
    // OnConnectionLost.
    m_pop3State = BC_POP3_FAILED;
    Close();
    ::SendMessageA(m_ownerWindow, B_MSG_MAIL, BC_POP3_UNREACHABLE, 0);
}

void BCPop3Socket::OnConnectionLost(int error)
{
    (void)error;
    Close();
    if (m_pop3State == BC_POP3_FINISHED || m_pop3State == BC_POP3_FAILED)
        return;
    // The value tells the owner at which step the check broke off, so it is posted before the
    // state is overwritten.
    Post(BC_POP3_REFUSED, uint32_t(m_pop3State));
    m_pop3State = BC_POP3_FAILED;
}

void BCPop3Socket::OnReceive(int error)
{
    int result;
    // One read can bring several replies, so frames are taken until none is whole; handling a
    // reply may also close the socket, which ends the loop.
    do {
        result = ReceiveFrame(error);
    } while (result == 1 && IsOpen());
    if (result == -1 && IsOpen())
        OnConnectionLost(error);
}

// Returns 1 when a reply was handled, 0 when more bytes are needed, and -1 when the connection is
// lost. Held bytes are tested before reading, or a reply that came along with the previous one
// would wait for traffic that may never come.
int BCPop3Socket::ReceiveFrame(int error)
{
    if (error)
        return -1;
    char chunk[BC_POP3_REPLY_SIZE];
    for (;;) {
        if (m_proxyStep != PROXY_NONE && !m_held.empty()) {
            const int step = TestProxyReply();
            if (step < 0) {
                OnConnected(int(BC_POP3_UNREACHABLE));
                return 1;
            }
            // The proxy's answer was used up; what is still held may be its next answer or already
            // the server's greeting.
            if (step > 0)
                continue;
        }
        const int tested = m_held.empty() || m_proxyStep != PROXY_NONE ? 0 : TestReply();
        if (tested != 0) {
            // OnPacket only tells zero from nonzero: 0 is an accepted reply, 8 a refused one.
            OnPacket(tested > 0 ? 0 : 8);
            return 1;
        }
        const int count = Receive(chunk, int(sizeof chunk), 0);
        if (count == 0)
            return -1;
        if (count < 0)
            return g_winsock.WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
        m_held.append(chunk, size_t(count));
    }
}

// Returns 1 with a whole reply in m_reply, 0 when more bytes are needed, and -1 for a refusal.
int BCPop3Socket::TestReply()
{
    // Header lines do not start with '+', so once the status line is in m_reply the test below
    // must not see them.
    if (m_pop3State == BC_POP3_TOP && !m_reply.empty())
        return TestTopReply(); // a header block under way
    const size_t lineEnd = m_held.find('\n');
    if (lineEnd == std::string::npos) {
        if (m_held.size() < BC_POP3_REPLY_SIZE)
            return 0;
        m_held.clear(); // a line longer than any reply: refused
        return -1;
    }
    if (m_held[0] != '+' || lineEnd >= BC_POP3_REPLY_SIZE) {
        // Only the refused line goes; bytes after it belong to the next reply.
        m_held.erase(0, lineEnd + 1);
        return -1;
    }
    if (m_pop3State == BC_POP3_TOP)
        return TestTopReply(); // "+OK" then the header block up to its end
    m_reply.assign(m_held, 0, lineEnd + 1);
    m_held.erase(0, lineEnd + 1);
    return 1;
}

int BCPop3Socket::TestTopReply()
{
    // The block ends at the line of a lone dot; only its start is kept,
    // the last bytes seen are enough to find the end across reads.
    const std::string look = m_topTail + m_held;
    const size_t end = look.find(TOP_END);
    // The tail was consumed by earlier reads, so its length comes off. With "\r\n.\r" as the tail
    // and "\n+OK" held, the end is found at 0 and take is 0 + 5 - 4 = 1: the line feed goes, "+OK"
    // stays for the next reply.
    const size_t take = end == std::string::npos ? m_held.size() : end + TOP_END_LENGTH - m_topTail.size();
    // m_reply never grows past one byte below the limit, so this cannot wrap. Headers beyond it
    // are dropped, yet still consumed and searched for the end.
    const size_t room = BC_POP3_REPLY_SIZE - 1 - m_reply.size();
    m_reply.append(m_held, 0, take < room ? take : room);
    const std::string seen = m_topTail + m_held.substr(0, take);
    // Four bytes are enough, since an end split across reads has at most four of its five in the
    // earlier part.
    m_topTail = seen.size() > TOP_END_LENGTH - 1 ? seen.substr(seen.size() - (TOP_END_LENGTH - 1)) : seen;
    m_held.erase(0, take);
    if (end == std::string::npos)
        return 0;
    m_topTail.clear();
    return 1;
}

int BCPop3Socket::SendPop3Command(const char* format, const char* argument)
{
    std::string line;
    if (!BuildCommandLine(format, argument, &line))
        return 0;
    GetSendStream().WriteBlock(line.data(), int(line.size()));
    // The line may have held the password.
    SecureZeroMemory(&line[0], line.size());
    return QueuePacket(0, 0);
}

void BCPop3Socket::Post(WPARAM code, uint32_t value) { ::PostMessageA(m_ownerWindow, B_MSG_MAIL, code, LPARAM(value)); }

// Reports the step that failed, then leaves politely with QUIT.
void BCPop3Socket::Fail()
{
    Post(BC_POP3_REFUSED, uint32_t(m_pop3State));
    m_pop3State = BC_POP3_FAILED;
    SendPop3Command("QUIT");
    Close();
}

void BCPop3Socket::Finish(WPARAM value, bool done)
{
    Post(BC_POP3_COMPLETE, uint32_t(value));
    SendPop3Command("QUIT");
    Close();
    // Without done the flag keeps its old value, so a check that found nothing changed leaves the
    // next one free to skip as well.
    if (done) {
        Pop3Lock lock;
        Shared().done = true;
    }
    m_pop3State = BC_POP3_FINISHED;
}

void BCPop3Socket::Quit()
{
    if (IsOpen()) {
        SendPop3Command("QUIT");
        Close();
    }
    {
        Pop3Lock lock;
        // A check broken off here may have left the seen list half updated, so the next one on
        // this socket has to go through the whole mailbox.
        Shared().done = false;
    }
    m_pop3State = BC_POP3_FINISHED;
}

// The state names the command whose reply has just come; each case sets the next state and sends
// the next command. The lock is held only to copy or set shared values, not while sending.
void BCPop3Socket::OnPacket(int result)
{
    if (result != 0) {
        // A refusal after the end, such as one to QUIT, is not news to the owner.
        if (m_pop3State == BC_POP3_FINISHED || m_pop3State == BC_POP3_FAILED)
            return;
        Fail();
        return;
    }
    std::string argument;
    switch (m_pop3State) {
    case BC_POP3_GREETING:
        m_pop3State = BC_POP3_USER;
        {
            Pop3Lock lock;
            argument = Shared().user;
        }
        if (!SendPop3Command("USER %s", argument.c_str()))
            Fail();
        break;
    case BC_POP3_USER:
        m_pop3State = BC_POP3_PASS;
        {
            Pop3Lock lock;
            argument = Shared().password;
        }
        if (!SendPop3Command("PASS %s", argument.c_str()))
            Fail();
        Wipe(argument);
        break;
    case BC_POP3_PASS: {
        Pop3Lock lock;
        Shared().index = 0;
    }
        m_newMail = false;
        m_pop3State = BC_POP3_STAT;
        SendPop3Command("STAT");
        break;
    case BC_POP3_STAT:
        OnStatReply();
        break;
    case BC_POP3_TOP:
        OnTopReply();
        break;
    case BC_POP3_UIDL:
        OnUidlReply();
        break;
    case BC_POP3_FINISHED:
        if (IsOpen()) {
            SendPop3Command("QUIT");
            Close();
        }
        break;
    default:
        break;
    }
}

void BCPop3Socket::OnStatReply()
{
    // "+OK count size"
    size_t at = m_reply.find(' ');
    uint32_t count = 0, size = 0;
    // In "+OK 3 1200" the first blank is at 3, so the count is read from 4 and leaves at on the
    // blank at 5; the size is read from 6. A reply without both numbers fails the check.
    bool ok = at != std::string::npos && ReadNumber(m_reply, &++at, &count) && at < m_reply.size() && m_reply[at] == ' '
              && ReadNumber(m_reply, &++at, &size);
    m_reply.clear();
    if (!ok) {
        Fail();
        return;
    }
    bool unchanged;
    {
        Pop3Lock lock;
        Pop3Shared& s = Shared();
        m_previousCount = s.count;
        s.count = count;
        const uint32_t oldSize = s.size;
        s.size = size;
        // Growth of up to 11 bytes still counts as unchanged: after 1200, sizes 1200 to 1211 pass,
        // while 1212 or 1199 lead to a new listing. The count must match and the earlier check
        // must have finished.
        unchanged = count == m_previousCount && s.done && oldSize <= size && uint64_t(oldSize) + 11 >= size;
        if (count != 0 && !unchanged)
            s.index = 1;
    }
    if (count == 0 || unchanged) {
        Finish(0, false);
        return;
    }
    Post(BC_POP3_UNDER_WAY, count);
    SendTop();
}

void BCPop3Socket::SendTop()
{
    uint32_t index;
    {
        Pop3Lock lock;
        index = Shared().index;
    }
    // TestReply takes an empty m_reply as the sign that the status line is still to come, so it
    // has to be cleared before each TOP.
    m_reply.clear();
    m_topTail.clear();
    m_pop3State = BC_POP3_TOP;
    // The 0 asks for the headers without any line of the body.
    SendPop3Command("TOP %s 0", std::to_string(index).c_str());
}

void BCPop3Socket::OnTopReply()
{
    delete m_current;
    m_current = new BCMailHeader;
    bool found;
    m_current->m_from = GetHeaderField(m_reply, "From:", &found);
    m_current->m_subject = GetHeaderField(m_reply, "Subject:", &found);
    m_current->m_date = GetHeaderField(m_reply, "Date:", &found);
    // Has to stay the last lookup: every call overwrites found, and the branch below needs to know
    // about the id alone.
    m_current->m_uniqueId = GetHeaderField(m_reply, "X-UIDL:", &found);
    m_reply.clear();
    if (found) {
        FetchNext();
        return;
    }
    // No id in the headers: the server's own.
    uint32_t index;
    {
        Pop3Lock lock;
        index = Shared().index;
    }
    m_pop3State = BC_POP3_UIDL;
    SendPop3Command("UIDL %s", std::to_string(index).c_str());
}

void BCPop3Socket::OnUidlReply()
{
    // "+OK n id"
    size_t at = m_reply.find(' ');
    at = at == std::string::npos ? at : m_reply.find(' ', at + 1);
    if (at != std::string::npos) {
        // In "+OK 2 abc" the second blank is at 5, so the id runs from 6 to the line break.
        const size_t end = m_reply.find_first_of("\r\n", at + 1);
        m_current->m_uniqueId = m_reply.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    }
    m_reply.clear();
    m_pop3State = BC_POP3_TOP;
    FetchNext();
}

// Files the current message in the seen list and moves on to the next, or finishes. With A, B, C
// seen and B, C, D now in the mailbox, B is found behind its place and A is erased, C already
// fits, and D is added as new mail.
void BCPop3Socket::FetchNext()
{
    uint32_t index, count;
    {
        Pop3Lock lock;
        Pop3Shared& s = Shared();
        index = s.index;
        count = s.count;
        std::unique_ptr<BCMailHeader> header(m_current);
        // The local pointer owns the header now; left set, it would be deleted a second time.
        m_current = nullptr;
        const size_t slot = index - 1;
        size_t p = 0;
        while (p < s.seen.size() && s.seen[p]->m_uniqueId != header->m_uniqueId)
            ++p;
        if (p < s.seen.size()) {
            // Known: the messages listed before it have left the mailbox.
            if (p > slot)
                s.seen.erase(s.seen.begin() + long(slot), s.seen.begin() + long(p));
        } else {
            // Entries from this place on no longer match the mailbox order. Those still in the
            // mailbox are added back when their turn comes, and they count as new then.
            if (slot < s.seen.size())
                s.seen.erase(s.seen.begin() + long(slot), s.seen.end());
            s.seen.push_back(std::move(header));
            m_newMail = true;
        }
        if (index < count)
            s.index = index + 1;
    }
    if (index < count) {
        // The messages still to fetch: with 3 in the mailbox, 2 after the first.
        Post(BC_POP3_UNDER_WAY, count - index);
        SendTop();
        return;
    }
    // With anything new the value is the whole mailbox count, otherwise 0.
    Finish(m_newMail ? count : 0, true);
}
