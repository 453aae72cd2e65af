// The floor under Hubrin's figures: a bare UDP echo written as Hubrin's
// main thread is (worker-thread wait, event selection, one datagram per
// signal through the server's own UDP port code), and a driver that sends
// it datagrams of a message's size from many sockets, as the load generator
// does. Run by hand, through bench/run-load.sh.
//   UdpEcho serve --port P [--seconds 600]
//   UdpEcho drive --port P [--sockets 64] (--rate R | --window K) [--seconds 20] [--size 64]
#include "BCUdpPort.h"
#include "BCWinsock.h"
#include "BCWorkerThread.h"
#include "CheckCode.h"
#include "LoadFigures.h"
#include "LoadSockets.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Quiet this long after traffic has begun: the driver has finished.
constexpr double ECHO_IDLE_END = 5.0;

// Serve calls Open, Run and Report in that order. In between, OnHandle echoes one packet per
// signal and keeps the times, and OnTimer uses those times to decide when to end the loop.
class EchoThread : public BCWorkerThread {
public:
    explicit EchoThread(double seconds) : m_seconds(seconds) {}

    int Open(uint16_t port)
    {
        if (!Init() || !m_port.OpenUdpPort(this, port) || !StartTimer(1000))
            return 0;
        m_start = m_last = LoadNow();
        return 1;
    }

    void OnHandle(HANDLE handle) override
    {
        if (handle != m_port.GetEvent())
            return;
        BCReceiveResult result;
        BCServerPacket* packet = m_port.ReceivePacket(&result);
        // A signal may yield no packet; then neither the count nor the times change.
        if (!packet)
            return;
        // The packet goes back to the address it carries. It belongs to this method once received,
        // so it is deleted here after the send.
        m_port.SendPacket(packet->address, *packet);
        delete packet;
        // Only the first echo sets m_first, while each one moves m_last, so the waits before and
        // after the traffic stay out of the reported rate.
        if (!m_echoed++)
            m_first = LoadNow();
        m_last = LoadNow();
    }

    void OnTimer() override
    {
        double now = LoadNow();
        // The idle rule needs at least one echo, so a server started early waits for its driver up
        // to the full time limit. With the last echo at 20 s, the first timer call after 25 s ends
        // the loop.
        if (now - m_start > m_seconds || (m_echoed && now - m_last > ECHO_IDLE_END))
            EndLoop();
    }

    void Report() const
    {
        // Zero when first and last echo fall on the same clock reading, hence the guard on the
        // division.
        double busy = m_last - m_first;
        printf("echo server: %ld datagrams echoed in %.1f s of traffic (%.0f/s)\n", m_echoed, busy,
               busy > 0 ? double(m_echoed) / busy : 0);
    }

private:
    BCUdpPort m_port;
    double m_seconds, m_start = 0, m_first = 0, m_last = 0;
    long m_echoed = 0;
};

int Serve(const LoadOptions& options)
{
    uint16_t port = uint16_t(options.Number("port", 0));
    double seconds = options.Number("seconds", 600);
    // Both options are read above before Unknown is asked, or they would be reported as unknown
    // themselves. A missing or unreadable port comes out as 0 and leads here too.
    if (!options.Unknown().empty() || !port) {
        fprintf(stderr, "usage: UdpEcho serve --port P [--seconds 600]\n");
        return 2;
    }
    if (!LoadWinsock("Ws2_32.dll")) {
        fprintf(stderr, "the sockets library did not load\n");
        return 1;
    }
    int code = 0;
    {
        // The port closes through the binding, so before it is unbound.
        EchoThread echo(seconds);
        if (echo.Open(port)) {
            printf("echoing on UDP port %u\n", port);
            // Redirected output may be buffered; the flush shows the line before Run takes over
            // the thread.
            fflush(stdout);
            echo.Run();
            echo.Report();
        } else {
            fprintf(stderr, "cannot listen on UDP port %u\n", port);
            code = 1;
        }
    }
    UnloadWinsock();
    return code;
}

// Drive fills the plain fields before any thread starts, and they stay unchanged while threads
// run; only the two atomics change then. The rate is the total over all sockets, the window is per
// socket.
struct DriveShared {
    sockaddr_in server = {};
    double rate = 0;
    int window = 0, size = 64, sockets = 0;
    std::atomic<bool> sending{true}, done{false};
    double start = 0;
};

// One group of sockets: sends datagrams numbered per socket, paced or with
// a fixed number in flight, and times each one's return.
class DriveThread {
public:
    DriveThread(DriveShared& shared, int count) : m_shared(shared), m_count(count) {}

    bool Open()
    {
        for (int i = 0; i < m_count; ++i)
            if (m_group.Open() < 0)
                return false;
        // One list per socket, under the same index as in the group.
        m_sentAt.resize(size_t(m_count));
        m_returned.resize(size_t(m_count));
        return true;
    }

    // Fills the window first, if there is one, then serves echoes until done is set. Paced sending
    // happens in this loop, while windowed sending continues from OnEcho.
    void Run()
    {
        // The window fills one datagram per socket a round, so that the
        // start is no burst that the echo's receive buffer cannot hold.
        for (int k = 0; k < m_shared.window; ++k) {
            // With 64 sockets and a window of 4, four rounds put up to 256 datagrams in flight,
            // with echoes served between rounds.
            for (int i = 0; i < m_count; ++i)
                SendNext(i, LoadNow());
            m_group.Serve(5, m_buffer, sizeof m_buffer, [&](int index, int length) { OnEcho(index, length); });
        }
        while (!m_shared.done.load()) {
            // The short wait bounds how late paced sends run and how long a set done goes
            // unnoticed when no echoes come.
            m_group.Serve(2, m_buffer, sizeof m_buffer, [&](int index, int length) { OnEcho(index, length); });
            double now = LoadNow();
            if (m_shared.rate > 0 && m_shared.sending.load()) {
                // This thread's part of the total rate: at 1000/s over 100 sockets, a group of 64
                // sends 640/s and one of 36 sends 360/s.
                double share = m_shared.rate * double(m_count) / double(m_shared.sockets);
                // Counts what is due since the start, not since the last pass, so a late pass
                // catches up and rounding does not add up. At 640/s after 0.5 s, 320 are due; with
                // 310 sent, ten go out now.
                for (long due = long((now - m_shared.start) * share) - sent; due > 0; --due) {
                    SendNext(m_next, now);
                    // The position is kept between passes, so the sends go round the sockets
                    // evenly.
                    m_next = (m_next + 1) % m_count;
                }
            }
        }
    }

    long sent = 0, echoed = 0, duplicated = 0, other = 0;
    LoadLatencies latencies;

private:
    void SendNext(int index, double now)
    {
        // The number is the index of the entries pushed next, in both lists, and this is how
        // OnEcho finds the send time again.
        uint32_t number = uint32_t(m_sentAt[size_t(index)].size());
        m_sentAt[size_t(index)].push_back(now);
        m_returned[size_t(index)].push_back(0);
        uint8_t datagram[BC_MAX_DATAGRAM];
        // The datagram holds at least the header and the four bytes of the number, whatever size
        // was asked for, and never outgrows the buffer.
        int length = std::max(BC_HEADER_SIZE + 4, std::min(m_shared.size, BC_MAX_DATAGRAM));
        memset(datagram, 'x', size_t(length));
        BCServerPacket packet;
        packet.SetupCommand(270);
        // The sequence keeps only the low 16 bits, so number 65536 has sequence 0 again. The full
        // number therefore travels behind the header, where OnEcho reads it.
        packet.SetSequence(uint16_t(number));
        packet.SetSecondSequence(0);
        packet.SetUin(uint32_t(index));
        packet.SetCheckCode(0);
        packet.PutU32(number);
        memcpy(datagram, packet.GetData(), BC_HEADER_SIZE + 4);
        // Comes after the filling and the copy, because it works on the finished datagram at its
        // full length.
        ApplyCheckCode(datagram, length);
        m_group.SendTo(index, datagram, length, m_shared.server);
        // Counted whatever SendTo returns, so a refused send shows up among the lost.
        ++sent;
    }

    void OnEcho(int index, int length)
    {
        // Too short to contain the number, so it cannot be matched to a send.
        if (length < BC_HEADER_SIZE + 4) {
            ++other;
            return;
        }
        uint32_t number;
        memcpy(&number, m_buffer + BC_HEADER_SIZE, 4);
        std::vector<double>& sentAt = m_sentAt[size_t(index)];
        // This socket has not sent such a number; the check also keeps the two lookups below
        // within their lists.
        if (number >= sentAt.size()) {
            ++other;
            return;
        }
        // The first return finds 0 and goes on; a repeat finds the mark, and must neither add a
        // latency nor trigger another send.
        if (m_returned[size_t(index)][number]++) {
            ++duplicated;
            return;
        }
        double now = LoadNow();
        latencies.Add((now - sentAt[number]) * 1000.0);
        ++echoed;
        // In window mode each first echo is replaced by a new datagram on the same socket, which
        // holds the number in flight steady until sending is cleared.
        if (m_shared.window > 0 && m_shared.sending.load())
            SendNext(index, now);
    }

    DriveShared& m_shared;
    int m_count;
    int m_next = 0;
    LoadSocketGroup m_group;
    uint8_t m_buffer[BC_MAX_DATAGRAM + 1];
    std::vector<std::vector<double>> m_sentAt;
    std::vector<std::vector<uint8_t>> m_returned;
};

int Drive(const LoadOptions& options)
{
    DriveShared shared;
    uint16_t port = uint16_t(options.Number("port", 0));
    shared.sockets = int(options.Number("sockets", 64));
    shared.rate = options.Number("rate", 0);
    shared.window = int(options.Number("window", 0));
    shared.size = int(options.Number("size", 64));
    double seconds = options.Number("seconds", 20);
    // The two comparisons are equal when both rate and window are given or neither is, so exactly
    // one mode must be chosen.
    if (!options.Unknown().empty() || !port || shared.sockets < 1 || (shared.rate > 0) == (shared.window > 0)) {
        fprintf(stderr, "usage: UdpEcho drive --port P [--sockets 64] (--rate R | --window K) [--seconds 20] "
                        "[--size 64]\n");
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return 1;
    shared.server = LoopbackAddress(port);
    std::vector<std::unique_ptr<DriveThread>> threads;
    // One group, and later one thread, per 64 sockets: 150 sockets make groups of 64, 64 and 22.
    for (int first = 0; first < shared.sockets; first += LOAD_GROUP_MAX) {
        threads.emplace_back(new DriveThread(shared, std::min(LOAD_GROUP_MAX, shared.sockets - first)));
        if (!threads.back()->Open()) {
            fprintf(stderr, "could not open the sockets\n");
            return 1;
        }
    }
    // Must be set before the threads start, as they compute what is due from it.
    shared.start = LoadNow();
    int64_t wallStart = LoadWallMs();
    std::vector<std::thread> running;
    // The lambdas refer to the elements of the threads list, which must not change until all have
    // been joined.
    for (auto& t : threads)
        running.emplace_back([&t] { t->Run(); });
    Sleep(DWORD(seconds * 1000));
    // Sending stops first while the threads go on receiving; done follows a second later, so
    // echoes still under way are not counted as lost.
    shared.sending = false;
    // Taken before the grace second, so the rates are divided by the sending time alone.
    double sendingEnd = LoadNow();
    int64_t wallEnd = LoadWallMs();
    Sleep(1000); // the last echoes
    shared.done = true;
    // The counters and latencies are plain fields of each thread's object, so they may be read
    // only after the join.
    for (auto& t : running)
        t.join();

    long sent = 0, echoed = 0, duplicated = 0, other = 0;
    LoadLatencies latencies;
    for (auto& t : threads) {
        sent += t->sent;
        echoed += t->echoed;
        duplicated += t->duplicated;
        other += t->other;
        latencies.Merge(t->latencies);
    }
    double elapsed = sendingEnd - shared.start;
    printf("phase echo %lld %lld\n", static_cast<long long>(wallStart), static_cast<long long>(wallEnd));
    // Lost means sent without a first echo by the time the threads stopped; duplicates do not make
    // up for it.
    printf("echo: %d sockets, %s: %ld sent, %ld echoed in %.1f s: %.0f echoes/s; round trip p50 %.2f ms, "
           "p99 %.2f ms, max %.2f ms; lost %ld, duplicated %ld, unexpected %ld\n",
           shared.sockets, shared.window > 0 ? "closed loop" : "paced", sent, echoed, elapsed, double(echoed) / elapsed,
           latencies.Percentile(50), latencies.Percentile(99), latencies.Max(), sent - echoed, duplicated, other);
    printf("RESULT echoes_per_s=%.0f sent=%ld echoed=%ld lost=%ld duplicated=%ld p50_ms=%.2f p99_ms=%.2f "
           "max_ms=%.2f\n",
           double(echoed) / elapsed, sent, echoed, sent - echoed, duplicated, latencies.Percentile(50),
           latencies.Percentile(99), latencies.Max());
    WSACleanup();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: UdpEcho serve|drive --port P ...\n");
        return 2;
    }
    // Shifted by one, so that the serve or drive word takes the place of the program name, which
    // LoadOptions skips.
    LoadOptions options(argc - 1, argv + 1);
    if (strcmp(argv[1], "serve") == 0)
        return Serve(options);
    if (strcmp(argv[1], "drive") == 0)
        return Drive(options);
    fprintf(stderr, "usage: UdpEcho serve|drive --port P ...\n");
    return 2;
}
