// The real session thread and proxy of the client, reporting to a hidden
// command window on the test's thread, and a scripted server on a UDP port
// of 127.0.0.1 that the test drives datagram by datagram.
#pragma once
#include "BCSessionProxy.h"
#include "Framework.h"
#include "SessionCodes.h"
#include <gtest/gtest.h>
#include <winsock2.h>
#include <functional>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct SessionReport {
    WPARAM code;
    LPARAM value;
    BCProtocolPacket* Packet() const { return reinterpret_cast<BCProtocolPacket*>(value); }
};

// The core's command window as the tests see it: it keeps every report.
class ReportWindow : public CWnd {
public:
    ~ReportWindow() override;
    BOOL CreateHidden();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Handles messages until the predicate holds or 10 s passed.
    bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 10000);
    // Handles what comes in for a while.
    void PumpFor(DWORD ms);
    // The first report with this code (and command, for packets) or null.
    const SessionReport* Find(WPARAM code, uint16_t command = 0) const;
    int Count(WPARAM code, uint16_t command = 0) const;
    void Clear();

    std::vector<SessionReport> reports;
};

// A received datagram.
struct Datagram {
    Bytes bytes;
    uint16_t Command() const { return uint16_t(bytes[2] | (bytes[3] << 8)); }
    uint16_t Sequence() const { return uint16_t(bytes[4] | (bytes[5] << 8)); }
    uint16_t RequestSequence() const { return uint16_t(bytes[6] | (bytes[7] << 8)); }
    uint32_t Uin() const { return uint32_t(bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (bytes[11] << 24)); }
    Bytes Body() const { return Bytes(bytes.begin() + 16, bytes.end()); }
};

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    uint16_t Port() const { return m_port; }
    // The next datagram from the client, or false after the limit.
    bool Receive(Datagram* out, DWORD limitMs = 5000);
    // Datagrams until quiet for the given time.
    std::vector<Datagram> Drain(DWORD quietMs);
    void SendRaw(const Bytes& bytes);
    void SendTo(const sockaddr_in& to, const Bytes& bytes);
    // Where the last datagram came from.
    sockaddr_in LastSender() const { return m_client; }
    void Send(uint16_t command, uint16_t sequence, uint32_t uin, const Bytes& body = {});

private:
    SOCKET m_socket = INVALID_SOCKET;
    uint16_t m_port = 0;
    sockaddr_in m_client = {};
};

// 16-bit length with the NUL, the bytes, the NUL.
Bytes StreamString(const std::string& text);
void Append(Bytes& to, std::initializer_list<uint32_t> values, int width);

// The client's clock, frozen at the present for the test's life, moved on
// only by the test (the session's ticks are posted by the test as well).
class FrozenClientClock {
public:
    FrozenClientClock();
    ~FrozenClientClock();
    void AdvanceSeconds(int seconds);
};

// One session timer tick, as the window's timer would give it.
void PostSessionTick(const BCSessionProxy& proxy);
// The port of the dante of the test run (127.0.0.1), or 0 when none runs.
uint16_t DantePort();
// Binds the client's sockets library once per test program.
bool BindClientWinsock();

// Connects the proxy to 127.0.0.1:port and, once the connect is reported,
// sends owner 2001's login with "secret1"; false when no connect came.
bool ConnectAndSendLogin(BCSessionProxy& proxy, ReportWindow& reports, uint16_t port, uint16_t* connect = nullptr);

// The body of a login answer (90) with keep-alive 45, 5 tries, 10 and 5.
Bytes LoginAnswerBody();

// A session proxy reporting to a hidden window, the owner 2001, and a
// scripted server for it to reach.
class SessionProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BindClientWinsock());
        ASSERT_TRUE(m_reports.CreateHidden());
        ASSERT_EQ(m_proxy.Start(m_reports.m_hWnd), 1);
        m_proxy.SetOwnerUin(2001);
    }
    void TearDown() override { m_proxy.Stop(); }

    ScriptedServer m_server;
    ReportWindow m_reports;
    BCSessionProxy m_proxy;
};
