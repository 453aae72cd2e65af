// Raw loopback sockets and the serving loops of the socket tests.
#include "SocketTestSupport.h"
#include "BCWorkerThread.h"

// Called before each socket is made. The flag lasts as long as the process, so Winsock starts once
// and stays up between tests.
void StartTestWinsock()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        started = true;
    }
}

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept
{
    // Without this test, assigning a socket to itself would close it. The source gives up its
    // handle so that only one object closes it.
    if (this != &other) {
        Close();
        m_socket = other.m_socket;
        other.m_socket = INVALID_SOCKET;
    }
    return *this;
}

bool RawSocket::Connect(uint16_t port, uint32_t source)
{
    StartTestWinsock();
    Close();
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Binding first sets the address the server sees, such as 127.0.0.2. The port stays 0, so the
    // system picks one. Addresses come in host order.
    if (source != INADDR_LOOPBACK) {
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source);
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            return false;
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

bool RawSocket::SendAll(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take only part of the bytes, so the loop goes on from where it stopped.
        int n = send(m_socket, bytes.data() + sent, int(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool RawSocket::IsReadable(DWORD limitMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(m_socket, &set);
    // Splits the limit into seconds and microseconds: 1500 ms becomes 1 and 500000. A closed
    // connection also counts as readable, and recv then returns 0.
    timeval wait = {long(limitMs / 1000), long(limitMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &wait) == 1;
}

int RawSocket::ReceiveSome(std::string* out, DWORD limitMs)
{
    // The result is 1 for data, 0 when the peer closed in order, and -1 for a timeout or an error.
    if (!IsReadable(limitMs))
        return -1;
    char buffer[65536];
    int n = recv(m_socket, buffer, sizeof buffer, 0);
    if (n > 0) {
        out->append(buffer, size_t(n));
        return 1;
    }
    return n == 0 ? 0 : -1;
}

std::string RawSocket::ReceiveAll()
{
    std::string out;
    // Each round waits anew, so this ends on a close, an error or a pause longer than the default
    // limit.
    while (ReceiveSome(&out) == 1) {
    }
    return out;
}

// Tells the peer that no more data will come, while receiving still works.
void RawSocket::ShutdownSend() { shutdown(m_socket, SD_SEND); }

void RawSocket::SetReceiveBuffer(int bytes)
{
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void RawSocket::Abort()
{
    // Linger switched on with zero seconds makes closesocket reset the connection instead of
    // closing it in order.
    linger hard = {1, 0};
    setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    Close();
}

void RawSocket::Close()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

RawListener::RawListener(int receiveBuffer)
{
    StartTestWinsock();
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Set before listen so that accepted connections start with this buffer size.
    if (receiveBuffer)
        setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof receiveBuffer);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    listen(m_socket, 16);
    // Port 0 was bound, so the system's choice has to be asked for.
    int length = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

RawListener::~RawListener() { closesocket(m_socket); }

RawSocket RawListener::Accept()
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(m_socket, &set);
    timeval wait = {long(kTestWaitMs / 1000), 0};
    // With no connection in time the caller gets an empty socket instead of a test that hangs in
    // accept.
    if (select(0, &set, nullptr, nullptr, &wait) != 1)
        return RawSocket();
    return RawSocket(accept(m_socket, nullptr, nullptr));
}

std::string Frame(const std::string& body)
{
    std::string out;
    // The length goes in front in two bytes, low byte first, and does not count itself: a body of
    // 258 bytes starts with 02 01. Bodies must stay within 65535 bytes.
    out += char(body.size() & 0xFF);
    out += char((body.size() >> 8) & 0xFF);
    return out + body;
}

bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps to zero. As done is asked
        // first, a step that finishes late still counts, but a step that blocks is not cut short.
        if (GetTickCount() - start > limitMs)
            return false;
        step();
    }
    return true;
}

bool PumpUntil(BCWorkerThread& thread, const std::function<bool()>& done, DWORD limitMs)
{
    return RunUntil([&] { thread.RunOnce(20); }, done, limitMs);
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD limitMs)
{
    return RunUntil(
        [] {
            // Waits at most 20 ms so that done is asked regularly. The queue is then emptied,
            // because this wait does not wake again for messages it has already reported.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        },
        done, limitMs);
}

std::string ReceiveWhile(RawSocket& socket, const std::function<void()>& step, size_t want)
{
    std::string out;
    bool closed = false;
    RunUntil(step, [&] {
        // Polling without waiting gives the step its turn, so server and client can share one
        // thread. An error ends the loop just like a close.
        while (!closed && out.size() < want && socket.IsReadable(0))
            closed = socket.ReceiveSome(&out, 0) != 1;
        return closed || out.size() >= want;
    });
    // The outcome of the wait is not reported: a result shorter than wanted means a close, an
    // error or a timeout. It can also be longer, since one receive takes whatever has arrived.
    return out;
}

std::string ReceiveWhilePumping(RawSocket& socket, BCWorkerThread& thread, size_t want)
{
    return ReceiveWhile(
        socket, [&] { thread.RunOnce(20); }, want);
}
