// Timing of the client's session, run by hand against a running Hubrin:
//   client_session_bench.exe <host> <port> <uin> [count] [--text N]
//                            [--socks5 host:port [--user U]]
// The owner's password, then the SOCKS password, come on stdin lines. The
// real proxy and session thread sign in (listening port 0, type 4, status
// 0), send an empty contact list, then `count` messages of N bytes to
// uin + 1 one after another, each awaited, and log off. The direct run goes
// through a tap of this program that stamps each message's datagram as it
// arrives from the session thread: post to send. Figures are microseconds
// and ratios against a UDP echo measured in the same run and, given
// --server-us, against server_core_bench's round trip per datagram.
#include "BCInOrderQueue.h"
#include "BCSessionCore.h"
#include "BCSessionProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "Framework.h"
#include <winsock2.h>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stamps are plain differences of one system-wide counter, so a time taken on the tap's thread can
// be subtracted from one taken on the main thread.
double NowMicroseconds()
{
    // The frequency does not change while the system runs, so it is asked for once. The tap's
    // thread calls this too, and C++ makes the first initialization of a local static happen once
    // even if both threads arrive together.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Scaled in double before the division, so fractions of a microsecond survive: 25 ticks at
    // 10,000,000 per second give 2.5.
    return double(now.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// One message from the session. For the codes that RunSession lists at its end, the value is a
// BCProtocolPacket pointer, which stays alive until that clean-up.
struct Report {
    WPARAM code;
    LPARAM value;
    double at;
};

// The window the session reports to. It stores whatever comes, and Await walks that store once
// from front to back, so the waits have to be written in the order in which the reports are
// expected.
class Reports : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_SESSION) {
            // The stamp is taken at dispatch, so a latency includes the time the message sat in
            // this thread's queue.
            got.push_back({wParam, lParam, NowMicroseconds()});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Waits for a report matching the test, at most the given time.
    const Report* Await(const std::function<bool(const Report&)>& match, DWORD ms = 10000)
    {
        ULONGLONG end = GetTickCount64() + ms;
        for (;;) {
            // A report that fails the test is passed over for good and not offered to a later
            // Await. The returned pointer leads into the vector and is good until the next report
            // is pushed, so read it before pumping again.
            for (; seen < got.size(); ++seen)
                if (match(got[seen]))
                    return &got[seen++];
            // Checked after the scan, so a report that came with the last pumping is still found
            // before the wait gives up.
            if (GetTickCount64() > end)
                return nullptr;
            MSG msg;
            // The window belongs to this thread, so posted reports reach WindowProc through this
            // loop; without it nothing would arrive in the list.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // Wakes on new input or after 5 ms, which keeps the deadline checked when no message
            // comes. The queue was emptied just above, so nothing old is left waiting here.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    std::vector<Report> got;
    size_t seen = 0;
};

// A UDP relay between the session and the server on 127.0.0.1: it passes
// datagrams both ways and keeps the arrival time of every 1110 datagram
// from the session by its request sequence.
class UdpTap {
public:
    // The thread is started last and in the body: Run uses both sockets, the target and the
    // members declared after m_thread, and those have to exist first.
    UdpTap(const char* host, int port)
    {
        m_client = socket(AF_INET, SOCK_DGRAM, 0);
        m_server = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_client, reinterpret_cast<sockaddr*>(&local), sizeof local);
        // The socket was bound to port 0, so the system chose the port; it is read back here for
        // the session to connect to.
        int length = sizeof local;
        getsockname(m_client, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_target.sin_family = AF_INET;
        m_target.sin_addr.s_addr = inet_addr(host);
        m_target.sin_port = htons(uint16_t(port));
        m_thread = std::thread([this] { Run(); });
    }
    ~UdpTap()
    {
        m_stop = true;
        // Joined before the sockets are closed, because Run may still be in select or passing on a
        // datagram with them.
        m_thread.join();
        closesocket(m_client);
        closesocket(m_server);
    }
    int Port() const { return m_port; }
    // Returns 0 for a sequence that was not seen, which RunSession takes as no sample. The lock is
    // needed because Run may be adding entries meanwhile.
    double ArrivalOf(uint16_t requestSequence)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_arrivals.find(requestSequence);
        return it == m_arrivals.end() ? 0 : it->second;
    }

private:
    void Run()
    {
        char buffer[2048];
        sockaddr_in from = {}, session = {};
        while (!m_stop) {
            fd_set set;
            // select overwrites the set with the sockets that are ready, so it is filled again on
            // each round.
            FD_ZERO(&set);
            FD_SET(m_client, &set);
            FD_SET(m_server, &set);
            // At most 50 ms per wait, so the loop looks at m_stop regularly even when no traffic
            // comes.
            timeval wait = {0, 50000};
            if (select(0, &set, nullptr, nullptr, &wait) <= 0)
                continue;
            if (FD_ISSET(m_client, &set)) {
                int length = sizeof from;
                const int n = recvfrom(m_client, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                // Taken before the lock and the forwarding, so the tap's own work does not count
                // in post to send.
                const double at = NowMicroseconds();
                if (n >= 16) {
                    // The session's address is learned from its datagrams, since the tap has no
                    // other way to know where the server's answers must go.
                    session = from;
                    uint16_t command, requestSequence;
                    // The command stands at byte 2 and the request sequence at byte 6 of the
                    // 16-byte header, both little-endian. memcpy avoids a misaligned read from the
                    // char buffer.
                    memcpy(&command, buffer + 2, 2);
                    memcpy(&requestSequence, buffer + 6, 2);
                    if (command == 1110) {
                        std::lock_guard<std::mutex> lock(m_lock);
                        // emplace leaves an existing entry alone, so if a datagram is sent again
                        // under the same request sequence the first arrival counts.
                        m_arrivals.emplace(requestSequence, at);
                    }
                }
                if (n > 0)
                    sendto(m_server, buffer, n, 0, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target);
            }
            if (FD_ISSET(m_server, &set)) {
                const int n = recv(m_server, buffer, sizeof buffer, 0);
                // The port stays 0 until the session has sent something; before that there is
                // nobody to pass an answer to.
                if (n > 0 && session.sin_port)
                    sendto(m_client, buffer, n, 0, reinterpret_cast<const sockaddr*>(&session), sizeof session);
            }
        }
    }

    SOCKET m_client, m_server;
    int m_port = 0;
    sockaddr_in m_target = {};
    std::thread m_thread;
    volatile bool m_stop = false;
    std::mutex m_lock;
    std::map<uint16_t, double> m_arrivals;
};

bool IsPacket(const Report& r, WPARAM code, uint16_t command)
{
    // The code is compared first because the value may be read as a packet pointer only for codes
    // that carry one.
    return r.code == code && reinterpret_cast<BCProtocolPacket*>(r.value)->m_command == command;
}

// The zeros and the false stand when RunSession returns early, so callers test signedIn before
// using the figures. acked can be below the requested count when an acknowledgement did not come.
struct Figures {
    bool signedIn = false;
    double ackMean = 0, ackP50 = 0, ackP99 = 0;
    int acked = 0;
    double sendMean = 0, sendP50 = 0, sendP99 = 0; // through the tap only
};

// Takes the vector by value, so sorting leaves the caller's samples in the order they were
// measured.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is p times the size, cut to a whole number and held to the last element. With four
    // samples, 0.5 gives index 2, the third smallest, and 0.99 gives 3.96, so index 3, the
    // largest.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Runs one session from start to log-off on the calling thread, which also pumps the report
// window. Each stage waits for its report before the next begins. With a tap, the host and port
// must be the tap's, or no send times are found.
Figures RunSession(const char* host, int port, uint32_t uin, const std::string& password, int count, int textSize,
                   const char* socksHost, int socksPort, const char* socksUser, const std::string& socksPassword,
                   UdpTap* tap = nullptr)
{
    Figures f;
    Reports reports;
    // The window comes before the proxy because Start needs its handle to have somewhere to
    // report.
    if (!reports.CreateEx(0, AfxRegisterWndClass(0), "Bench", 0, 0, 0, 0, 0, nullptr, nullptr))
        return f;
    BCSessionProxy proxy;
    if (!proxy.Start(reports.m_hWnd))
        return f;
    proxy.SetOwnerUin(uin);
    bool socks = socksHost != nullptr;
    // The connection type is 2 with a SOCKS host and 4 without one. The flag before the user name
    // is 1 only when a name was given.
    proxy.Connect(host, port, socks ? 2 : 4, -1, socksPort, socks ? socksHost : "", 5, socksUser ? 1 : 0,
                  socksUser ? socksUser : "", socksPassword.c_str());
    if (!reports.Await([](const Report& r) { return r.code == B_SESS_CONNECTED; })) {
        fprintf(stderr, "no connection\n");
        return f;
    }
    proxy.SetConnected(1);
    BCLoginDetails login;
    login.uin = uin;
    login.password = password.c_str();
    login.listeningPort = 0;
    login.connectionType = 4;
    login.status = 0;
    proxy.SendLogin(login);
    if (!reports.Await([](const Report& r) { return IsPacket(r, B_SESS_PACKET, BC_CMD_LOGIN_ANSWER); })) {
        fprintf(stderr, "no sign-in answer\n");
        return f;
    }
    f.signedIn = true;
    proxy.SetState(1);
    proxy.SendContactList({});
    // Awaited so that the contact list's traffic is over before the first message is timed. The
    // result is not looked at: after ten seconds without the acknowledgement the run goes on.
    reports.Await([](const Report& r) { return IsPacket(r, B_SESS_REQUEST_ACKED, BC_CMD_CONTACT_LIST); });
    std::string text(size_t(textSize), 'k');
    std::vector<double> latencies, sends;
    std::vector<std::pair<uint16_t, double>> posts;
    for (int i = 0; i < count; ++i) {
        // Taken before the call, so the figure includes handing the message to the session thread.
        double posted = NowMicroseconds();
        uint16_t sequence = proxy.SendMessageThroughServer(uin + 1, 1, text.c_str());
        posts.push_back({sequence, posted});
        // Matched by the sequence the proxy returned, so acknowledgements of other requests do not
        // end the wait.
        const Report* acked = reports.Await([sequence](const Report& r) {
            return r.code == B_SESS_REQUEST_ACKED
                   && reinterpret_cast<BCProtocolPacket*>(r.value)->m_requestSequence == sequence;
        });
        // One message without an acknowledgement in ten seconds ends the series. Its post is
        // already listed, but it adds no latency, so the means cover acknowledged messages only.
        if (!acked)
            break;
        latencies.push_back(acked->at - posted);
    }
    // Looked up after the series, so the main thread does not compete for the tap's lock while
    // messages are being timed.
    if (tap)
        for (const auto& p : posts)
            if (double arrived = tap->ArrivalOf(p.first))
                sends.push_back(arrived - p.second);
    proxy.Disconnect(0);
    // The test is false for every report, so this simply pumps for 300 ms, giving the log-off time
    // to go out and collecting what still comes in.
    reports.Await([](const Report&) { return false; }, 300);
    proxy.Stop();
    // Packets are freed here and not as they arrive, because Await looks into them through the
    // stored pointers.
    for (const Report& r : reports.got)
        if (r.code == B_SESS_PACKET || r.code == B_SESS_REQUEST_ACKED || r.code == B_SESS_REQUEST_FAILED
            || r.code == B_SESS_CONNECTED)
            delete reinterpret_cast<BCProtocolPacket*>(r.value);
    reports.DestroyWindow();
    f.acked = int(latencies.size());
    double sum = 0;
    for (double l : latencies)
        sum += l;
    f.ackMean = latencies.empty() ? 0 : sum / double(latencies.size());
    f.ackP50 = Percentile(latencies, 0.5);
    f.ackP99 = Percentile(latencies, 0.99);
    double sendSum = 0;
    for (double l : sends)
        sendSum += l;
    f.sendMean = sends.empty() ? 0 : sendSum / double(sends.size());
    f.sendP50 = Percentile(sends, 0.5);
    f.sendP99 = Percentile(sends, 0.99);
    return f;
}

// The floor: a datagram of the same size to a second socket of this
// process and back, on loopback.
double EchoRoundTrip(int size, int count)
{
    // Both ends run on this thread in lockstep, with one datagram under way at a time, so no
    // thread switch between the ends enters the floor.
    SOCKET a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(b, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(b, reinterpret_cast<sockaddr*>(&address), &length);
    // Connecting a UDP socket fixes its peer, so send and recv below need no address and the
    // socket takes datagrams from b alone.
    connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::vector<char> data(size_t(size), 'e');
    char buffer[2048];
    double start = NowMicroseconds();
    for (int i = 0; i < count; ++i) {
        send(a, data.data(), size, 0);
        sockaddr_in from;
        int fromLength = sizeof from;
        int n = recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        sendto(b, buffer, n, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        recv(a, buffer, sizeof buffer, 0);
    }
    // One round is two sends and two receives, there and back; main halves this figure for the
    // one-way trip to the tap.
    double each = (NowMicroseconds() - start) / count;
    closesocket(a);
    closesocket(b);
    return each;
}

// A link that takes every datagram and report without a window.
class CountingLink : public BCSessionLink {
public:
    // Both answers are true so that the core behaves as on a live connection.
    bool HasSocket() override { return true; }
    bool IsSocketConnected() override { return true; }
    int SendPacket(BCProtocolPacket&) override { return 1; }
    int SendPart(BCProtocolPacket&, const BCPacketPart&) override { return 1; }
    bool IsBlocking() override { return false; }
    void CancelBlocking() override {}
    void CloseSocket() override {}
    void ForgetLookup() override {}
    void Report(WPARAM code, LPARAM value) override
    {
        // A reported packet belongs to the receiver of the report. There is no window here, so it
        // is freed at once, and that cost is part of the measured time.
        if (code == B_SESS_PACKET)
            delete reinterpret_cast<BCProtocolPacket*>(value);
    }
    // Work the core posts to itself and its timer go nowhere, so the figures hold what Receive
    // does before it returns.
    void PostSelf(WPARAM, LPARAM) override {}
    void StartTimer(UINT) override {}
    void StopTimer() override {}
};

// Builds one multipart datagram. The caller passes the packet to Receive and does not delete it
// afterwards.
BCProtocolPacket* Part(uint16_t sequence, uint8_t index, uint8_t count)
{
    // The array is sized for part 0, which has 16 bytes more than the others: 434 against 418.
    // Bytes not listed are zero. Ten parts thus carry 10 * 400 + 16 = 4016 bytes after their own
    // 18.
    uint8_t d[16 + 2 + 16 + 400] = {3,
                                    0,
                                    uint8_t(BC_CMD_MULTIPART & 0xFF),
                                    uint8_t(BC_CMD_MULTIPART >> 8),
                                    uint8_t(sequence),
                                    uint8_t(sequence >> 8)};
    d[16] = index;
    d[17] = count;
    auto* p = new BCProtocolPacket;
    p->ParseHeader(d, index == 0 ? int(sizeof d) : 16 + 2 + 400);
    p->Seek(0);
    return p;
}

// Microseconds per joined 10-part packet, and per single datagram through
// the same receive path.
void JoinFigures(double* perJoin, double* perDatagram)
{
    CountingLink link;
    BCSessionCore core(link);
    const int runs = 2000;
    uint16_t sequence = 0;
    double start = NowMicroseconds();
    for (int r = 0; r < runs; ++r) {
        // The sequence is 16 bits wide, so the core is closed and the count restarted well before
        // 65535. At 2000 runs of ten parts it reaches 20000; the restart matters once runs goes
        // beyond about 6000.
        if (sequence > 60000) {
            core.Close(B_USER_DISCONNECTED, false);
            sequence = 0;
        }
        for (uint8_t i = 0; i < 10; ++i)
            core.Receive(Part(sequence++, i, 10), true);
    }
    *perJoin = (NowMicroseconds() - start) / runs;
    // The core is closed together with resetting the sequence, so that the second series starts
    // from 0 as the first did.
    core.Close(B_USER_DISCONNECTED, false);
    sequence = 0;
    start = NowMicroseconds();
    for (int r = 0; r < runs * 10; ++r) {
        if (sequence > 60000) {
            core.Close(B_USER_DISCONNECTED, false);
            sequence = 0;
        }
        uint8_t d[16 + 40] = {3, 0, 110, 0, uint8_t(sequence), uint8_t(sequence >> 8)};
        ++sequence;
        // Allocation and header parsing lie inside the timed loop, as in the join series, so both
        // figures include them.
        auto* p = new BCProtocolPacket;
        p->ParseHeader(d, sizeof d);
        core.Receive(p, true);
    }
    *perDatagram = (NowMicroseconds() - start) / (runs * 10);
}

} // namespace

// Measures the echo first, as later ratios divide by it, then the direct session, the receive path
// and the optional relay. Returns 2 for bad usage, 1 when the sockets or a sign-in fail, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: client_session_bench <host> <port> <uin> [count] [--text N] [--socks5 host:port "
                        "[--user U]]\n");
        return 2;
    }
    const char* host = argv[1];
    int port = atoi(argv[2]);
    uint32_t uin = uint32_t(strtoul(argv[3], nullptr, 10));
    int count = 200, textSize = 40;
    std::string socks, user;
    double serverMicros = 0;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--text" && i + 1 < argc)
            textSize = atoi(argv[++i]);
        else if (a == "--socks5" && i + 1 < argc)
            socks = argv[++i];
        else if (a == "--user" && i + 1 < argc)
            user = argv[++i];
        else if (a == "--server-us" && i + 1 < argc)
            serverMicros = atof(argv[++i]);
        else
            count = atoi(argv[i]);
    }
    std::string password, socksPassword;
    std::getline(std::cin, password);
    // The second line is read only when --user was given; without it the SOCKS password stays
    // empty and no input is waited for.
    if (!user.empty())
        std::getline(std::cin, socksPassword);
    if (!LoadWinsockWithoutEventSelection("wsock32.dll")) {
        fprintf(stderr, "Sockets Initialization Failed\n");
        return 1;
    }
    // The echo datagram is the 16-byte header, 8 bytes, the text and its closing zero: 65 bytes at
    // the default text size. The same sum is printed below, so change both together.
    double echo = EchoRoundTrip(16 + 2 + 4 + 2 + textSize + 1, 2000);
    printf("floor: UDP echo round trip on loopback, %d bytes: %.1f us\n", 16 + 2 + 4 + 2 + textSize + 1, echo);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Figures direct;
    {
        // The tap has the real address and the session is sent to the tap. The block ends the
        // tap's thread before the receive path is measured.
        UdpTap tap(host, port);
        direct = RunSession("127.0.0.1", tap.Port(), uin, password, count, textSize, nullptr, 0, nullptr, "", &tap);
    }
    if (!direct.signedIn)
        return 1;
    printf("direct: %d of %d messages acked; post to ack mean %.1f us, p50 %.1f us, p99 %.1f us; mean/floor %.2f\n",
           direct.acked, count, direct.ackMean, direct.ackP50, direct.ackP99, direct.ackMean / echo);
    // The tap sees a datagram half an echo after it left.
    printf("post to send: mean %.1f us, p50 %.1f us, p99 %.1f us (arrival at the tap less half the echo); "
           "send/ack %.3f, send/floor %.2f\n",
           direct.sendMean - echo / 2, direct.sendP50 - echo / 2, direct.sendP99 - echo / 2,
           (direct.sendMean - echo / 2) / direct.ackMean, (direct.sendMean - echo / 2) / echo);
    double perJoin = 0, perDatagram = 0;
    JoinFigures(&perJoin, &perDatagram);
    printf("receive path: %.2f us per datagram to its report, %.2f us per 10-part join; datagram/floor %.3f\n",
           perDatagram, perJoin, perDatagram / echo);
    // Zero means that --server-us was not given, which also keeps it from being a divisor.
    if (serverMicros > 0)
        printf("server_core_bench round trip %.1f us per datagram; client receive/server %.3f, "
               "client post-to-ack/server %.2f\n",
               serverMicros, perDatagram / serverMicros, direct.ackMean / serverMicros);
    if (!socks.empty()) {
        // Split at the first colon: proxy:1080 gives the host proxy and the port 1080.
        std::string socksHost = socks.substr(0, socks.find(':'));
        int socksPort = atoi(socks.substr(socks.find(':') + 1).c_str());
        // This run goes to the real host and port without a tap, so its send figures stay zero and
        // are not printed.
        Figures relayed = RunSession(host, port, uin, password, count, textSize, socksHost.c_str(), socksPort,
                                     user.empty() ? nullptr : user.c_str(), socksPassword);
        if (!relayed.signedIn)
            return 1;
        printf("socks5 relay: %d of %d acked; mean %.1f us, p50 %.1f us, p99 %.1f us; relay/direct %.2f, "
               "relay/floor %.2f\n",
               relayed.acked, count, relayed.ackMean, relayed.ackP50, relayed.ackP99, relayed.ackMean / direct.ackMean,
               relayed.ackMean / echo);
    }
    UnloadWinsock();
    return 0;
}
