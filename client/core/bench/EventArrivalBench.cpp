// Timing of a message's way through the client: a scripted server on
// 127.0.0.1 sends 260s, the real session thread takes them and the core's
// dispatcher turns each into a pending event. Run by hand:
//   client_event_arrival_bench.exe [count]
// Figures are microseconds from the server's send to the pending event,
// and their ratio to a plain UDP datagram sent and received on loopback
// in the same run (the floor).
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "Framework.h"
#include "IncomingEvents.h"
#include "PeriodicWork.h"
#include "SessionCodes.h"
#include <winsock2.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Measures how long a message takes from a local server socket to the client's pending events. The
// server half and the client's window share the main thread: main sends a datagram, then pumps
// messages until the session's notice has reached CommandWindow and DispatchSessionEvent has
// raised the count in g_pendingEvents. The login exchange must come first, because it tells the
// server the client's address. The same clock times a bare loopback datagram, and Print sets each
// mean against that floor.
double NowMicroseconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1e6 / double(frequency.QuadPart);
}

class CommandWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_SESSION) {
            DispatchSessionEvent(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives the core the proxy and the command window, and reports a login throughout, whatever state
// the session is in. Both pointers are borrowed from main.
class BenchLinks : public BCCoreLinks {
public:
    BCSessionProxy* SessionProxy() override { return proxy; }
    HWND CommandWindow() override { return command; }
    bool IsLoggedIn() override { return true; }
    BCSessionProxy* proxy = nullptr;
    HWND command = nullptr;
};

struct Udp {
    SOCKET socket = INVALID_SOCKET;
    sockaddr_in address = {};
    sockaddr_in peer = {};
    bool Open()
    {
        // The port is left at 0, so the system picks a free one; getsockname below writes it into
        // address for the senders to use.
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        int length = sizeof address;
        return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    }
    int Receive(uint8_t* buffer, int size, DWORD ms)
    {
        fd_set read;
        FD_ZERO(&read);
        FD_SET(socket, &read);
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
        timeval wait = {long(ms / 1000), long(ms % 1000) * 1000};
        // Neither a timeout nor a failed wait leaves anything to read, and both give -1. A wait of
        // 0 only polls.
        if (select(0, &read, nullptr, nullptr, &wait) != 1)
            return -1;
        int length = sizeof peer;
        // Overwrites peer with the latest sender, which is how the server learns where to send its
        // answers.
        return recvfrom(socket, reinterpret_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&peer), &length);
    }
    void SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes)
    {
        sendto(socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

std::vector<uint8_t> Datagram(uint16_t command, uint16_t sequence, const std::vector<uint8_t>& body)
{
    // A 16-byte head with its numbers low byte first: command 260 (0x0104) is stored as 4, 1. The
    // bytes 0xD1, 7 make 2001, the owner's number in this run.
    std::vector<uint8_t> d = {3,
                              0,
                              uint8_t(command),
                              uint8_t(command >> 8),
                              uint8_t(sequence),
                              uint8_t(sequence >> 8),
                              0,
                              0,
                              0xD1,
                              7,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

bool PumpUntil(bool (*done)(), DWORD ms)
{
    ULONGLONG end = GetTickCount64() + ms;
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left. A condition that is never true turns the call into a plain wait during which
    // messages are still dispatched.
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        Pump();
        // Wakes on new input or after 1 ms, so the condition is tested again soon even when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

// A global because PumpUntil takes a plain function pointer, and a lambda that captured a local
// could not become one.
int g_expected = 0;

// Takes the values by copy, since sorting must not reorder the caller's list. They must not be
// empty. With 200 values, p50 is the one at index 100 and p99 the one at index 198.
void Print(const char* what, std::vector<double> values, double floor)
{
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    double mean = sum / double(values.size());
    printf("%-28s mean %8.1f us  p50 %8.1f  p99 %8.1f  (x%.1f floor)\n", what, mean, values[values.size() / 2],
           values[values.size() * 99 / 100], mean / floor);
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 200;
    // Text that is no number gives 0 and falls back to 200, which also keeps the means from
    // dividing by zero.
    if (count < 1)
        count = 200;
    if (!LoadWinsockWithoutEventSelection("wsock32.dll")) {
        fprintf(stderr, "no sockets library\n");
        return 1;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Udp server, echo;
    if (!server.Open() || !echo.Open())
        return 1;

    // The floor: one datagram over loopback, sent and received.
    std::vector<double> floor;
    uint8_t buffer[2048];
    for (int i = 0; i < count; ++i) {
        double start = NowMicroseconds();
        // The vector is 40 bytes of value 1; building it falls within the timed span.
        server.SendTo(echo.address, std::vector<uint8_t>(40, 1));
        echo.Receive(buffer, sizeof buffer, 1000);
        floor.push_back(NowMicroseconds() - start);
    }
    double floorMean = 0;
    for (double f : floor)
        floorMean += f / double(floor.size());

    CommandWindow command;
    command.CreateEx(0, AfxRegisterWndClass(0), "Command", 0, 0, 0, 0, 0, nullptr, nullptr);
    BCSessionProxy proxy;
    BenchLinks links;
    links.proxy = &proxy;
    links.command = command.m_hWnd;
    SetCoreLinks(&links);
    // An empty player and a probe that answers false stand in for sound and screen saver, so that
    // neither adds to the measured time.
    SetEventSoundPlayer([](const char*) {});
    SetScreenSaverProbe([] { return false; });
    g_owner = new BCOwner(2001);
    if (proxy.Start(command.m_hWnd) != 1)
        return 1;
    proxy.SetOwnerUin(2001);
    g_connectSequence = proxy.Connect("127.0.0.1", ntohs(server.address.sin_port), 4, -1, 0, "", 0, 0, "", "");
    BCLoginDetails login;
    login.uin = 2001;
    login.password = "bench";
    PumpUntil([] { return false; }, 200);
    proxy.SetConnected(1);
    proxy.SendLogin(login);
    // Besides waiting for the login, this call stores the client's address in server.peer, to
    // which everything below is sent.
    int n = server.Receive(buffer, sizeof buffer, 5000);
    // Anything shorter than the 16-byte head, or the -1 of a timeout, has no sequence number to
    // answer.
    if (n < 16) {
        fprintf(stderr, "no login\n");
        return 1;
    }
    // The answer repeats the login's own sequence number, put together from bytes 4 and 5, low
    // byte first.
    uint16_t loginSequence = uint16_t(buffer[4] | (buffer[5] << 8));
    server.SendTo(server.peer, Datagram(10, loginSequence, {}));
    // 22 zero bytes and four 16-bit numbers make a body of 30 bytes.
    std::vector<uint8_t> answer(22, 0);
    for (uint16_t v : {45, 5, 10, 5}) {
        answer.push_back(uint8_t(v));
        answer.push_back(uint8_t(v >> 8));
    }
    server.SendTo(server.peer, Datagram(90, 0, answer));
    PumpUntil([] { return false; }, 300);
    proxy.SetState(1);

    std::vector<double> arrival;
    for (int i = 0; i < count; ++i) {
        // Starts with 2002 (0x07D2), a number other than the owner's; the 6 matches "hello" with
        // its closing zero.
        std::vector<uint8_t> body = {0xD2, 7, 0, 0, 1, 0, 6, 0, 'h', 'e', 'l', 'l', 'o', 0};
        // Set before sending, so an event that arrives at once still meets the condition. Pending
        // events are not removed between rounds, so the target rises by one each time.
        g_expected = g_pendingEvents.GetCount() + 1;
        double start = NowMicroseconds();
        // Numbers run from 1, so that successive messages carry different sequence numbers.
        server.SendTo(server.peer, Datagram(260, uint16_t(i + 1), body));
        if (!PumpUntil([] { return g_pendingEvents.GetCount() >= g_expected; }, 5000)) {
            fprintf(stderr, "event %d never arrived\n", i);
            return 1;
        }
        arrival.push_back(NowMicroseconds() - start);
        // Empties the server's socket of whatever the client sent back, without waiting, so that
        // it does not pile up over the run. The sample has been taken by then.
        while (server.Receive(buffer, sizeof buffer, 0) > 0) {
        }
    }
    printf("%d events from the scripted server\n", count);
    Print("UDP datagram (floor)", floor, floorMean);
    Print("260 to pending event", arrival, floorMean);
    proxy.Stop();
    // The links are a local object, so the core's pointer to them is withdrawn before main
    // returns.
    SetCoreLinks(nullptr);
    ClearCoreState();
    return 0;
}
