// The scripted mail server's thread: one connection at a time.
#include "SmtpResponder.h"

// Listens on a loopback port and plays a scripted mail server on a thread of its own, one client
// after another. Run accepts a connection and hands it to Serve with the script for its number;
// Serve cuts the stream into lines with ReadUntil, records them and sends the scripted replies.
// The test's thread reads the recorded commands and messages as copies under a mutex, while the
// stop flag and the connection count are atomic. Stop has to join the thread before the listener
// is closed.
SmtpResponder::SmtpResponder() : SmtpResponder(std::vector<Script>{Script()}) {}

// The socket listens and the port is known before the constructor returns, so a test can connect
// at once. The list must hold at least one script, since Run falls back on the last one.
SmtpResponder::SmtpResponder(std::vector<Script> scripts) : m_scripts(std::move(scripts))
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, so the system picks a free one; getsockname then tells which.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 4);
    int length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because Run uses the listener and the scripts from its first step.
    m_thread = std::thread([this] { Run(); });
}

SmtpResponder::~SmtpResponder()
{
    Stop();
    WSACleanup();
}

// May be called twice, as the destructor calls it again: a joined thread and a closed socket are
// both passed over.
void SmtpResponder::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    m_listener = INVALID_SOCKET;
}

std::vector<std::string> SmtpResponder::Commands() const
{
    // The serving thread may be appending at this moment, hence the lock and the copy.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> SmtpResponder::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

namespace {
// Whether the socket has something to read within 20 ms.
bool Readable(SOCKET s)
{
    // Built anew for each call, because select overwrites the set. A peer that has closed counts
    // as readable too, and recv then returns 0.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait = {0, 20000};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}
} // namespace

void SmtpResponder::Run()
{
    while (!m_stop) {
        // Waiting in short slices instead of blocking in accept lets the loop notice m_stop.
        if (!Readable(m_listener))
            continue;
        SOCKET peer = accept(m_listener, nullptr, nullptr);
        if (peer == INVALID_SOCKET)
            continue;
        // Counted before serving, so Connections includes the one in progress. With two scripts,
        // connections 0, 1 and 2 follow scripts 0, 1 and 1.
        const int n = m_connections++;
        Serve(peer, m_scripts[size_t(n) < m_scripts.size() ? size_t(n) : m_scripts.size() - 1]);
        closesocket(peer);
    }
}

// Bytes after the mark stay in the buffer for the next call: "HELO a\r\nMAIL" yields "HELO a" and
// keeps "MAIL". The caller must therefore pass the same buffer for the whole connection. On false,
// out is unchanged.
bool SmtpResponder::ReadUntil(SOCKET peer, std::string& buffer, const std::string& mark, std::string* out)
{
    for (;;) {
        const size_t at = buffer.find(mark);
        if (at != std::string::npos) {
            *out = buffer.substr(0, at);
            buffer.erase(0, at + mark.size());
            return true;
        }
        if (m_stop)
            return false;
        if (!Readable(peer))
            continue;
        char chunk[4096];
        const int n = recv(peer, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
    }
}

void SmtpResponder::Serve(SOCKET peer, const Script& script)
{
    // false once the script hangs up.
    auto reply = [&](const std::string& text) {
        if (text == kClose)
            return false;
        if (text != kSilent)
            send(peer, text.data(), int(text.size()), 0);
        return true;
    };
    std::string buffer, line;
    if (!reply(script.greeting))
        return;
    while (ReadUntil(peer, buffer, "\r\n", &line)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(line);
        }
        const std::string verb = line.substr(0, 4);
        const std::string* answer = verb == "HELO"   ? &script.helo
                                    : verb == "MAIL" ? &script.mail
                                    : verb == "RCPT" ? &script.rcpt
                                    : verb == "Data" ? &script.data
                                                     : nullptr;
        // A command outside the script is still recorded above, and the conversation goes on after
        // the 500.
        if (!answer) {
            reply("500 unknown\r\n");
            continue;
        }
        if (!reply(*answer))
            return;
        // A script that answers otherwise expects no message, so the next line is read as a
        // command.
        if (answer == &script.data && answer->compare(0, 3, "354") == 0) {
            std::string message;
            // The header's own line end belongs to the message.
            buffer.insert(0, "\r\n");
            if (!ReadUntil(peer, buffer, "\r\n.\r\n", &message))
                return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages.push_back(message.substr(2));
            }
            if (!reply(script.message))
                return;
        }
    }
}
