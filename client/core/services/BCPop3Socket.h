// The mailbox check: one connection to a POP3 server that signs in, reads
// the mailbox status and the headers of every message, and reports its
// progress and outcome to the sockets window.
#pragma once
#include "BCMailHeader.h"
#include "BCPacketConnection.h"
#include <string>

enum BCPop3State : int32_t {
    BC_POP3_GREETING = 1,
    BC_POP3_USER = 2,
    BC_POP3_PASS = 3,
    BC_POP3_STAT = 4,
    BC_POP3_TOP = 5,
    BC_POP3_UIDL = 6,
    BC_POP3_FINISHED = 7,
    BC_POP3_FAILED = 8,
};

// Result codes sent to the owner window with the mail message.
constexpr WPARAM BC_POP3_UNDER_WAY = 147;
constexpr WPARAM BC_POP3_COMPLETE = 144;
constexpr WPARAM BC_POP3_REFUSED = 112;
constexpr WPARAM BC_POP3_UNREACHABLE = 102;

// The longest reply line, and the part of a header block that is parsed.
constexpr size_t BC_POP3_REPLY_SIZE = 2048;

class BCPop3Socket : public BCPacketConnection {
public:
    BCPop3Socket(const char* user, const char* password, UINT notify, HWND owner, BCNetSettings* settings,
                 BCPeerAddress* address);
    ~BCPop3Socket() override;

    // Replace the shared copies used in "USER" and "PASS".
    static void SetUser(const char* text);
    static void SetPassword(const char* text);

    void Reset() override;
    // Ends the check at once; the next check fetches every header again.
    void Quit();
    static uint32_t GetNewMailCount();

    int Create(int port) override;
    int Connect(void* context) override;
    void OnConnect(int error) override;
    void OnReceive(int error) override;

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int result) override;

    // 1 with a whole reply taken (then OnPacket ran), 0 to wait for more
    // bytes, -1 when the connection failed or closed.
    int ReceiveFrame(int error);
    // Sends one command line; 0 (nothing sent) when the argument holds a
    // line break, which would smuggle in a command of its own.
    int SendPop3Command(const char* format, const char* argument = nullptr);

    int GetPop3State() const { return m_pop3State; }

private:
    // What the bytes held make of the reply: 1 positive, -1 negative,
    // 0 not complete yet.
    int TestReply();
    int TestTopReply();
    void OnStatReply();
    void OnTopReply();
    void OnUidlReply();
    void FetchNext();
    void Finish(WPARAM value, bool done);
    // A refused command or a malformed reply: report, say goodbye, stop.
    void Fail();
    void Post(WPARAM code, uint32_t value);
    void SendTop();

    // The way through the owner's SOCKS proxy, before the server speaks.
    enum ProxyStep { PROXY_NONE, PROXY_SOCKS4, PROXY_METHOD, PROXY_LOGIN, PROXY_CONNECT };
    bool UsesProxy() const;
    void StartProxy();
    // 1 when the proxy's reply was taken, 0 to wait, -1 when refused.
    int TestProxyReply();

    ProxyStep m_proxyStep = PROXY_NONE;
    int32_t m_pop3State = BC_POP3_GREETING;
    std::string m_held;  // bytes received and not yet taken as a reply
    std::string m_reply; // the reply line, or the header block (at most BC_POP3_REPLY_SIZE - 1)
    size_t m_topLength = 0;
    bool m_topOverflow = false;
    std::string m_topTail; // the last bytes of a cut header block, to see its end
    bool m_newMail = false;
    uint32_t m_previousCount = 0;
    BCMailHeader* m_current = nullptr;
};
