// The command window and the scripted server of the session tests.
#include "SessionRig.h"
#include "ClientMessages.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include <cstdlib>
#include <cstring>
#include <ctime>

// Clear comes first because the packets in the kept reports belong to this window and would
// otherwise leak.
ReportWindow::~ReportWindow()
{
    Clear();
    DestroyWindow();
}

BOOL ReportWindow::CreateHidden()
{
    return CreateEx(0, AfxRegisterWndClass(0), "Reports", 0, 0, 0, 0, 0, nullptr, nullptr);
}

// A session report is kept and goes no further. Its packet, if it has one, stays alive until
// Clear, so tests can look at it long after the message was handled.
LRESULT ReportWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == B_MSG_SESSION) {
        reports.push_back({wParam, lParam});
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The predicate is asked first, so a condition that already holds returns without handling a
// message. Each round empties the whole queue before asking again, so more reports than the
// awaited one may have come in by then.
bool ReportWindow::PumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until a message arrives, but for 20 ms at most, so predicates that depend on time
        // or on another thread are asked again too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void ReportWindow::PumpFor(DWORD ms)
{
    ULONGLONG end = GetTickCount64() + ms;
    // The limit lies a second beyond the wanted time, so it is the predicate that ends the wait.
    PumpUntil([end] { return GetTickCount64() > end; }, ms + 1000);
}

// Command 0 matches any report with the code. With a command the value is read as a packet, so it
// fits only codes that carry one. The result points into the vector: the next report or a Clear
// can make it invalid.
const SessionReport* ReportWindow::Find(WPARAM code, uint16_t command) const
{
    for (const SessionReport& r : reports)
        if (r.code == code && (!command || (r.Packet() && r.Packet()->m_command == command)))
            return &r;
    return nullptr;
}

int ReportWindow::Count(WPARAM code, uint16_t command) const
{
    int n = 0;
    for (const SessionReport& r : reports)
        n += r.code == code && (!command || r.Packet()->m_command == command);
    return n;
}

// Only these five codes carry a packet that the window must delete. The value of any other code is
// not treated as a pointer. Packets taken from earlier reports are gone after this.
void ReportWindow::Clear()
{
    for (const SessionReport& r : reports)
        if (r.code == B_SESS_PACKET || r.code == B_SESS_REQUEST_FAILED || r.code == B_SESS_REQUEST_ACKED
            || r.code == B_SESS_CONNECTED || r.code == B_SESS_NOT_CONNECTED)
            delete r.Packet();
    reports.clear();
}

// Binding with port 0 lets the system pick a free port, and getsockname then reads which one it
// was.
ScriptedServer::ScriptedServer()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    int length = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

ScriptedServer::~ScriptedServer() { closesocket(m_socket); }

// Waits with select, so a silent client costs no more than the limit: 2500 ms becomes 2 s and
// 500000 µs. The sender's address is kept in m_client, which is where SendRaw and Send answer. On
// false the output is left as it was.
bool ScriptedServer::Receive(Datagram* out, DWORD limitMs)
{
    fd_set read;
    FD_ZERO(&read);
    FD_SET(m_socket, &read);
    timeval wait = {long(limitMs / 1000), long(limitMs % 1000) * 1000};
    if (select(0, &read, nullptr, nullptr, &wait) != 1)
        return false;
    // Winsock reports a datagram larger than the buffer as an error, so one above 2048 bytes
    // counts as not received.
    uint8_t buffer[2048];
    int length = sizeof m_client;
    int n = recvfrom(m_socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                     reinterpret_cast<sockaddr*>(&m_client), &length);
    if (n < 0)
        return false;
    out->bytes.assign(buffer, buffer + n);
    return true;
}

// The quiet time starts again with each datagram, so the call takes at least quietMs and longer
// while the client keeps sending.
std::vector<Datagram> ScriptedServer::Drain(DWORD quietMs)
{
    std::vector<Datagram> all;
    Datagram d;
    while (Receive(&d, quietMs))
        all.push_back(d);
    return all;
}

// Goes to the sender of the last received datagram, so a Receive must have succeeded before.
void ScriptedServer::SendRaw(const Bytes& bytes)
{
    sendto(m_socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&m_client), sizeof m_client);
}

// Reaches an address other than the last sender, such as one saved from LastSender, and leaves
// m_client unchanged.
void ScriptedServer::SendTo(const sockaddr_in& to, const Bytes& bytes)
{
    sendto(m_socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Writes the 16-byte header and then the body. The request sequence is 0, and Append adds the UIN
// and four zero bytes.
void ScriptedServer::Send(uint16_t command, uint16_t sequence, uint32_t uin, const Bytes& body)
{
    Bytes d = {3, 0, uint8_t(command), uint8_t(command >> 8), uint8_t(sequence), uint8_t(sequence >> 8), 0, 0};
    Append(d, {uin, 0}, 4);
    d.insert(d.end(), body.begin(), body.end());
    SendRaw(d);
}

Bytes StreamString(const std::string& text)
{
    Bytes b = {uint8_t(text.size() + 1), uint8_t((text.size() + 1) >> 8)};
    for (char c : text)
        b.push_back(uint8_t(c));
    b.push_back(0);
    return b;
}

// Writes each value low byte first and drops what doesn't fit the width: 45 with width 2 gives 2D
// 00. The width may be 4 at most, the size of a value.
void Append(Bytes& to, std::initializer_list<uint32_t> values, int width)
{
    for (uint32_t v : values)
        for (int i = 0; i < width; ++i)
            to.push_back(uint8_t(v >> (8 * i)));
}

FrozenClientClock::FrozenClientClock() { BCClock::Freeze(int64_t(time(nullptr)), GetTickCount64()); }

FrozenClientClock::~FrozenClientClock() { BCClock::Release(); }

void FrozenClientClock::AdvanceSeconds(int seconds) { BCClock::Advance(uint64_t(seconds) * 1000); }

// Posted, not sent, so it returns before the session has handled the tick, which waits behind the
// messages already in that window's queue.
void PostSessionTick(const BCSessionProxy& proxy)
{
    PostMessageA(proxy.GetSessionWindow(), WM_TIMER, BC_SESSION_TIMER, 0);
}

bool BindClientWinsock()
{
    // The static makes the first call do the loading; later calls return the same result, even a
    // failed one.
    static bool bound = LoadWinsockWithoutEventSelection("wsock32.dll") != 0;
    return bound;
}

// Takes the number after the first colon, so "host:1080" gives 1080. An unset or empty variable,
// or one without a colon, gives 0.
uint16_t DantePort()
{
    const char* socks = getenv("KIV_TEST_SOCKS5");
    if (!socks || !*socks)
        return 0;
    const char* colon = strchr(socks, ':');
    return colon ? uint16_t(atoi(colon + 1)) : 0;
}

Bytes LoginAnswerBody()
{
    Bytes b(22, 0);
    Append(b, {45, 5, 10, 5}, 2);
    return b;
}

// The connect sequence is stored even when the connect is never reported. A B_SESS_CONNECTED left
// in the reports from an earlier connect would end the wait at once, so clear them before
// connecting again.
bool ConnectAndSendLogin(BCSessionProxy& proxy, ReportWindow& reports, uint16_t port, uint16_t* connect)
{
    uint16_t sequence = proxy.Connect("127.0.0.1", port, 4, -1, 0, "", 0, 0, "", "");
    if (connect)
        *connect = sequence;
    if (!reports.PumpUntil([&] { return reports.Find(B_SESS_CONNECTED) != nullptr; }))
        return false;
    proxy.SetConnected(1);
    BCLoginDetails login;
    login.uin = 2001;
    login.password = "secret1";
    proxy.SendLogin(login);
    return true;
}
