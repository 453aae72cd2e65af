// A scripted mail server on 127.0.0.1 for the mail tests: it answers each
// command with the reply its script gives, records what it was sent, and
// can stay silent, hang up or send a reply line that never ends.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SmtpResponder {
public:
    // Replies with their line ends; kClose hangs up, kSilent answers nothing.
    static constexpr const char* kClose = "<close>";
    static constexpr const char* kSilent = "<silent>";
    struct Script {
        std::string greeting = "220 kiv.example ready\r\n";
        std::string helo = "250 hello\r\n";
        std::string mail = "250 sender ok\r\n";
        std::string rcpt = "250 recipient ok\r\n";
        std::string data = "354 go ahead\r\n";
        std::string message = "250 queued\r\n";
    };
    // Connection n follows scripts[n], the last script for any later one.
    SmtpResponder();
    explicit SmtpResponder(std::vector<Script> scripts);
    ~SmtpResponder();
    SmtpResponder(const SmtpResponder&) = delete;
    SmtpResponder& operator=(const SmtpResponder&) = delete;

    uint16_t Port() const { return m_port; }
    std::vector<std::string> Commands() const;
    std::vector<std::string> Messages() const;
    int Connections() const { return m_connections; }
    // Ends the listener now (its port then refuses connections).
    void Stop();

private:
    void Run();
    void Serve(SOCKET peer, const Script& script);
    // A line without its CRLF, or the message up to its end mark; false when
    // the peer went or the responder stops.
    bool ReadUntil(SOCKET peer, std::string& buffer, const std::string& mark, std::string* out);

    SOCKET m_listener = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::vector<Script> m_scripts;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_commands, m_messages;
    std::thread m_thread;
};
