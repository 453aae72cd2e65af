// Run by hand: two sockets threads in one process, each reporting to a
// window of the main thread. A request from A reaches B, B replies (2010)
// and the reply reaches A's window: p50 and p99 over a fresh connection per
// request and over one reused connection, beside a plain TCP round trip
// between two loopback sockets measured in the same run.
#include "BCListenerWnd.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "LoopbackSettings.h"
#include "PeerCodes.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Measures request and reply between two Side objects whose sockets threads post to windows owned
// by the main thread. Nothing arrives unless that thread pumps: PumpUntil dispatches to
// Core::Proc, which queues packets, counts lost connections and notes the listening port, and
// RoundTrip waits on those fields. main first closes the connection after each request, then
// repeats the requests over a connection left open, then times plain TCP. Winsock has to be loaded
// and started before the sides are built, and a failed round trip stops the run before the figures
// are printed.
CWinApp s_app("Sockets Bench");

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

// The core's command window of one side: keeps the packets and UINs that
// the sockets thread posts.
struct Core {
    HWND hwnd = nullptr;
    std::vector<BCProtocolPacket*> packets; // 115
    int lost = 0;                           // 105
    int32_t port = 0;                       // of the last 103
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<Core*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // Messages sent while the window is being created arrive before the pointer is stored, so
        // they take the default path, as do messages other than the two from the sockets thread.
        if (!self || (m != B_MSG_SOCKETS && m != B_MSG_SOCKETS_EVENT))
            return DefWindowProcA(h, m, w, l);
        if (m == B_MSG_SOCKETS_EVENT) {
            // These two events carry a packet that is freed here; for the others the value is left
            // untouched.
            if (w == BC_LISTENER_ASK_PEER || w == BC_LISTENER_FAILED)
                delete reinterpret_cast<BCProtocolPacket*>(l);
            return 0;
        }
        auto* packet = reinterpret_cast<BCProtocolPacket*>(l);
        switch (int(w)) {
        case BC_SOCK_PACKET:
            // Ownership moves to the queue, and from there to whoever calls Take.
            self->packets.push_back(packet);
            return 0;
        case BC_SOCK_LOST:
            // The value here is a UIN and not a pointer, so there is nothing to free.
            ++self->lost;
            return 0;
        case BC_SOCK_CONNECTED:
            // The port is the long that follows a leading short. It turns nonzero here, which is
            // what the Side constructor waits for.
            packet->Seek(0);
            packet->ReadShort();
            self->port = packet->ReadLong();
            delete packet;
            return 0;
        default:
            delete packet;
            return 0;
        }
    }
    Core()
    {
        // A function static registers the window class once although two cores are made; a second
        // registration under the same name would fail.
        static ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "KivSocketsBenchCore";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        hwnd = CreateWindowExA(0, "KivSocketsBenchCore", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The window keeps the object's address, so a Core must stay where it was built and must
        // not be copied or moved.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    // Hands out the oldest packet, or null when there is none; the caller deletes it.
    BCProtocolPacket* Take()
    {
        if (packets.empty())
            return nullptr;
        BCProtocolPacket* p = packets.front();
        packets.erase(packets.begin());
        return p;
    }
};

bool PumpUntil(const std::function<bool()>& done, double limit = 10)
{
    const double end = Now() + limit;
    while (!done()) {
        if (Now() > end)
            return false;
        MSG msg;
        // One message is dispatched per test of done, so a time taken afterwards does not include
        // the rest of the queue. With an empty queue the wait ends on new input or after 50 ms,
        // which keeps the deadline checked.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        DispatchMessageA(&msg);
    }
    return true;
}

struct Side {
    Core core;
    BCSocketsProxy proxy;
    uint32_t uin;
    explicit Side(uint32_t u) : uin(u)
    {
        auto* settings = new BCNetSettings(LoopbackSettings(uin, "Bench"));
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        proxy.StartThread(core.hwnd, settings);
        proxy.Self().uin = uin;
        proxy.Self().ip = kLoopback;
        proxy.Self().realIp = kLoopback;
        proxy.SendSettings(uin, kLoopback, kLoopback, 0, BC_CONN_INCOMING, -1, -1, -1, 0, 0, 5, 0, "", "");
        // The port is known only once the thread has reported it. If that takes longer than 10
        // seconds it stays 0, and main checks for this before measuring.
        PumpUntil([&] { return core.port != 0; });
        proxy.Self().port = uint32_t(core.port);
        proxy.SetListening(true);
    }
};

// Picks a measured sample by rounding the index down: 200 samples at 0.99 give 197.01, so index
// 197. An empty vector gives 0.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[size_t(p * double(v.size() - 1))];
}

// One request from a to b and b's answer back: seconds, or -1.
double RoundTrip(Side& a, Side& b)
{
    BCPeerAddress contact;
    contact.m_uin = b.uin;
    contact.m_ip = kLoopback;
    contact.m_realIp = kLoopback;
    contact.m_port = b.core.port;
    contact.m_version = 2;
    const double start = Now();
    a.proxy.SendText(contact, B_PEER_TYPE_MESSAGE, "ping", B_PEER_FLAG_NORMAL);
    if (!PumpUntil([&] { return !b.core.packets.empty(); }))
        return -1;
    BCProtocolPacket* request = b.core.Take();
    // The sequence is read from the packet's last four bytes, at offset 56 for a capacity of 60,
    // and cut to 16 bits. The reply carries it back, so it must be read before the packet is
    // deleted.
    request->Seek(int(request->GetCapacity()) - 4);
    const int16_t sequence = int16_t(request->ReadLong());
    delete request;
    b.proxy.SendReply(a.uin, B_PEER_TYPE_MESSAGE, "", B_PEER_ANSWER_ACCEPTED, sequence);
    if (!PumpUntil([&] { return !a.core.packets.empty(); }))
        return -1;
    // Taken before the reply is removed and freed, so that work is not counted.
    const double took = Now() - start;
    delete a.core.Take();
    return took;
}

// A small message there and back between two loopback sockets.
std::vector<double> TcpFloor(int count)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = kLoopback;
    bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener, 1);
    int length = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at);
    SOCKET server = accept(listener, nullptr, nullptr);
    std::vector<double> times;
    char buffer[64] = {};
    for (int i = 0; i < count; ++i) {
        const double start = Now();
        send(client, buffer, 48, 0);
        // TCP may deliver the 48 bytes in pieces, so the loop reads until they are complete and
        // asks for no more than the remainder.
        for (int got = 0; got < 48;)
            got += recv(server, buffer, 48 - got, 0);
        send(server, buffer, 48, 0);
        for (int got = 0; got < 48;)
            got += recv(client, buffer, 48 - got, 0);
        times.push_back(Now() - start);
    }
    closesocket(client);
    closesocket(server);
    closesocket(listener);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? atoi(argv[1]) : 200;
    if (LoadWinsock("Ws2_32.dll") != 1) {
        fprintf(stderr, "no sockets library\n");
        return 1;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Side a(1001), b(2002);
    if (!a.core.port || !b.core.port) {
        fprintf(stderr, "the sockets threads did not listen\n");
        return 1;
    }
    std::vector<double> fresh, reused;
    for (int i = 0; i < count; ++i) {
        // Noted before the request, so that the wait below sees this round's loss as an increase.
        // Without that wait the next request could start before the old connection is gone at b.
        const int lost = b.core.lost;
        fresh.push_back(RoundTrip(a, b));
        a.proxy.CloseContactConnections(b.uin);
        PumpUntil([&] { return b.core.lost > lost; });
    }
    // The loop above ends with a closed connection, so the first request here still opens one.
    // With 200 samples, p99 reads index 197 and passes over the two slowest.
    for (int i = 0; i < count; ++i)
        reused.push_back(RoundTrip(a, b));
    const std::vector<double> floor = TcpFloor(count);
    // An elapsed time cannot be negative, so -1 marks a timeout beyond doubt.
    if (std::count(fresh.begin(), fresh.end(), -1.0) || std::count(reused.begin(), reused.end(), -1.0)) {
        fprintf(stderr, "a round trip did not complete\n");
        return 1;
    }
    const double floor50 = Percentile(floor, 0.5);
    auto line = [&](const char* name, const std::vector<double>& v) {
        printf("%-34s p50 %8.1f us  p99 %8.1f us  (p50 %.1fx the TCP round trip)\n", name, Percentile(v, 0.5) * 1e6,
               Percentile(v, 0.99) * 1e6, Percentile(v, 0.5) / floor50);
    };
    printf("%d round trips each\n", count);
    line("plain TCP round trip (floor)", floor);
    line("request -> 2010, fresh connection", fresh);
    line("request -> 2010, reused connection", reused);
    // Both threads are stopped while the cores and proxies they use still exist.
    a.proxy.StopThread();
    b.proxy.StopThread();
    return 0;
}
