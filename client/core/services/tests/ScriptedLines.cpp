// The scripted line server of the mail-check and patch-download tests.
#include "ScriptedLines.h"

namespace {
bool StartWinsock()
{
    // The static is filled by its first caller, so WSAStartup runs once even when several servers
    // are made; later calls return the first result.
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET ListenOnLoopback(uint16_t* port)
{
    StartWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one. getsockname reads it back, in network byte
    // order, which ntohs turns round for the caller.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return s;
}
} // namespace

uint16_t ClosedPort()
{
    uint16_t port = 0;
    // The number was free a moment ago and its socket is closed again, so a connection to it is
    // refused unless another program takes it meanwhile.
    closesocket(ListenOnLoopback(&port));
    return port;
}

ScriptedLines::ScriptedLines(std::vector<std::string> greeting, std::vector<LineStep> steps, HANDLE readDone)
    : m_greeting(std::move(greeting)), m_steps(std::move(steps)), m_readDone(readDone)
{
    m_listen = ListenOnLoopback(&m_port);
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns, even if Run has not reached accept yet.
    listen(m_listen, 1);
    m_thread = std::thread([this] { Run(); });
}

ScriptedLines::~ScriptedLines()
{
    // Closing first makes an accept that still waits fail. Without it the join would hang when no
    // client ever came.
    closesocket(m_listen);
    if (m_thread.joinable())
        m_thread.join();
}

std::string ScriptedLines::Received()
{
    // The thread appends to m_received without a lock, so it must have ended before the string is
    // read.
    if (m_thread.joinable())
        m_thread.join();
    return m_received;
}

void ScriptedLines::SendPieces(SOCKET s, const std::vector<std::string>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Reset before the send: the client may read and set the event at once, and a later reset
        // would lose that signal.
        ResetEvent(m_readDone);
        send(s, pieces[i].data(), int(pieces[i].size()), 0);
        // The next piece only after the client has read this one; a bound
        // so that a client that stopped reading cannot hang the test.
        if (i + 1 < pieces.size())
            WaitForSingleObject(m_readDone, 5000);
    }
}

void ScriptedLines::Run()
{
    SOCKET s = accept(m_listen, nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return;
    BOOL on = TRUE;
    // Without this option TCP may hold back a small piece and join it to the next.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    SendPieces(s, m_greeting);
    // lineStart is an offset into m_received, not into buffer, so a command cut between two reads
    // is found once its CR LF is in.
    size_t step = 0, lineStart = 0;
    char buffer[4096];
    for (;;) {
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        m_received.append(buffer, size_t(n));
        size_t end;
        while ((end = m_received.find("\r\n", lineStart)) != std::string::npos) {
            const std::string line = m_received.substr(lineStart, end - lineStart);
            lineStart = end + 2;
            if (step < m_steps.size() && line == m_steps[step].expect) {
                const LineStep& now = m_steps[step++];
                SendPieces(s, now.pieces);
                if (now.hangUp) {
                    closesocket(s);
                    return;
                }
            } else if (line != "QUIT")
                step = m_steps.size(); // off the script: answer nothing more
        }
    }
    closesocket(s);
}
