// Run by hand: chat meshes on loopback in one thread. Prints keystroke
// latency from one room to the others (2 and 6 members), a 1000-character
// paste reaching 5 members, a joiner's hand-shake into a chat of 5, and
// the CPU a keystroke costs, each against a plain loopback byte's round.
#include "BCWinsock.h"
#include "ChatRig.h"
#include "LoopbackSettings.h"
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a chat mesh whose members share one process and one thread, so pumping messages on that
// thread moves the text to the others. main takes a loopback byte round as the divisor for the
// later ratios, then lets Mesh grow from the host at index 0 to 2, 5 and 6 members. Keystrokes
// runs at 2 and at 6, and the paste comes last over the finished mesh. Winsock must be loaded
// before the first socket is made, and a mesh that does not form ends the run.
double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double CpuMs()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    // FILETIME counts units of 100 ns, so 10,000 of them make a millisecond: 25,000 units give
    // 2.5.
    auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

// Takes the vector by value, so the sort leaves the caller's order alone. The index is cut down,
// not interpolated: 300 samples at 0.99 give 296.01 and so the value at 296. An empty vector gives
// 0.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[size_t(p * double(v.size() - 1))];
}

// One byte there and back on a blocking loopback pair: the floor.
double LoopbackRoundMs()
{
    SOCKET listener = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = 0x0100007F;
    g_winsock.bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    g_winsock.listen(listener, 1);
    int length = sizeof a;
    g_winsock.getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    SOCKET client = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
    // One thread can play both ends, because the listener's backlog completes the connection
    // before accept is called.
    g_winsock.connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    SOCKET server = g_winsock.accept(listener, nullptr, nullptr);
    std::vector<double> samples;
    char b = 'x';
    for (int i = 0; i < 200; ++i) {
        const double t = NowMs();
        g_winsock.send(client, &b, 1, 0);
        g_winsock.recv(server, &b, 1, 0);
        g_winsock.send(server, &b, 1, 0);
        g_winsock.recv(client, &b, 1, 0);
        samples.push_back(NowMs() - t);
    }
    g_winsock.closesocket(client);
    g_winsock.closesocket(server);
    g_winsock.closesocket(listener);
    return Percentile(samples, 0.5);
}

BCNetSettings Member(uint32_t uin)
{
    BCNetSettings s = LoopbackSettings(uin, ("M" + std::to_string(uin)).c_str());
    s.m_version = 2;
    return s;
}

struct Mesh {
    std::vector<std::unique_ptr<ChatRig>> rigs;

    ChatRig& Add(uint32_t uin)
    {
        rigs.push_back(std::make_unique<ChatRig>(Member(uin)));
        rigs.back()->Create();
        rigs.back()->Listen();
        return *rigs.back();
    }
    // Every member connected to every other.
    bool Whole() const
    {
        for (const auto& r : rigs)
            if (r->Room().ConnectedCount() != int(rigs.size()) - 1)
                return false;
        return true;
    }
    // The host's line as the others see it has reached length.
    bool Reached(int length) const
    {
        // Starts at 1 because the host is no witness of its own text. A member without a
        // connection to the host counts as not reached.
        for (size_t i = 1; i < rigs.size(); ++i) {
            BCChatParticipant* host = rigs[i]->Room().FindConnected(rigs[0]->GetSettings()->m_uin);
            if (!host || host->GetLineLength() < length)
                return false;
        }
        return true;
    }
    bool Grow(size_t members, double* lastJoinMs)
    {
        // Stays valid while Add grows the vector, since the vector holds pointers and the rigs
        // themselves do not move.
        ChatRig& host = *rigs[0];
        while (rigs.size() < members) {
            ChatRig& joiner = Add(uint32_t(1000 + rigs.size()));
            // Started after Add, so creating and listening are left out of the time. lastJoinMs is
            // overwritten per joiner: growing from 2 to 5 keeps the fifth member's time, from 5 to
            // 6 the sixth's.
            const double t = NowMs();
            if (!joiner.Join(host.GetSettings()->m_uin, uint16_t(host.GetSettings()->m_listenPort)))
                return false;
            if (!PumpChatUntil([&] { return Whole(); }, 400000))
                return false;
            *lastJoinMs = NowMs() - t;
        }
        return true;
    }
};

void Keystrokes(Mesh& mesh, const char* label, double floor)
{
    ChatRig& host = *mesh.rigs[0];
    // Everybody starts from an empty line of the host's.
    host.Room().Character(13, 1);
    PumpChatUntil([&] { return mesh.Reached(0); }, 1000);
    std::vector<double> samples;
    const double cpu = CpuMs();
    for (int i = 0; i < 300; ++i) {
        if (host.Room().GetLineLength() >= 400)
            host.Room().Character(13, 1);
        const int want = host.Room().GetLineLength() + 1;
        const double t = NowMs();
        host.Room().Character('k', 1);
        if (!PumpChatUntil([&] { return mesh.Reached(want); }, 40000)) {
            printf("keystroke %d did not arrive\n", i);
            return;
        }
        samples.push_back(NowMs() - t);
    }
    // Divides by the loop's fixed count, so both 300s must change together. The CPU time is the
    // whole process's and includes the pumping.
    const double cpuPerKey = (CpuMs() - cpu) / 300.0;
    const double p50 = Percentile(samples, 0.5), p99 = Percentile(samples, 0.99);
    printf("keystroke, %s: p50 %.3f ms (%.1fx floor), p99 %.3f ms (%.1fx), CPU %.3f ms a key (all members)\n", label,
           p50, p50 / floor, p99, p99 / floor, cpuPerKey);
}

} // namespace

int main()
{
    static CWinApp app("Chat Bench");
    if (!LoadWinsockWithoutEventSelection("wsock32.dll")) {
        printf("no winsock\n");
        return 1;
    }
    const double floor = LoopbackRoundMs();
    printf("floor: loopback byte round %.3f ms\n", floor);

    Mesh mesh;
    mesh.Add(1000);
    double joinMs = 0;
    if (!mesh.Grow(2, &joinMs)) {
        printf("the mesh of 2 did not form\n");
        return 1;
    }
    Keystrokes(mesh, "2 members", floor);
    if (!mesh.Grow(5, &joinMs)) {
        printf("the mesh of 5 did not form\n");
        return 1;
    }
    // The sixth member joins a chat of five.
    if (!mesh.Grow(6, &joinMs)) {
        printf("the mesh of 6 did not form\n");
        return 1;
    }
    printf("join into a chat of 5 until all 5 connections stand: %.1f ms (%.0fx floor)\n", joinMs, joinMs / floor);
    Keystrokes(mesh, "6 members", floor);

    ChatRig& host = *mesh.rigs[0];
    host.Room().Character(13, 1);
    // Keystrokes starts a new line at 400 characters, so a length of 1000 at the others can come
    // only from this paste.
    const std::string paste(1000, 'p');
    const double t = NowMs();
    host.Room().Text(paste.c_str());
    if (!PumpChatUntil([&] { return mesh.Reached(1000); }, 40000))
        printf("the paste did not arrive whole\n");
    const double pasteMs = NowMs() - t;
    printf("paste of 1000 reaching 5 members: %.1f ms (%.0fx floor)\n", pasteMs, pasteMs / floor);
    return 0;
}
