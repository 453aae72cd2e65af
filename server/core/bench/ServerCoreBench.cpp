// Measures the server core under Wine: acknowledgement round trips and
// bursts through the main thread, the resend pass over full windows,
// address-table lookups and log lines. Run by hand (it writes the service key); prints its figures.
#include "BCAddressTable.h"
#include "BCResendQueue.h"
#include "BCServerThread.h"
#include "PartialServerThread.h"
#include "BCTestClient.h"
#include "BCWinsock.h"
#include "ServerLog.h"
#include "ServerTestKit.h"
#include <cstdio>

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    // The counter's ticks per second: 5000 ticks at a frequency of 10000000 give 0.0005 seconds.
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// Gives Start the signature that CreateThread wants; the thread lives as long as Start runs, and
// its result becomes the exit code.
DWORD WINAPI RunServer(LPVOID server) { return DWORD(static_cast<BCServerThread*>(server)->Start()); }

void RoundTrips(uint16_t port)
{
    BCTestClient client;
    client.Open();
    client.SetServerPort(port);
    BCTestDatagram ack;
    // The server thread may still be starting, so the datagram is sent again until one is
    // answered, 50 times at most. The comma operator makes the result of Receive alone decide
    // whether to go on.
    for (int i = 0; i < 50 && !(client.Send(1070, 1, 9), client.Receive(&ack, 200)); ++i) {
    }
    // Takes late answers to the tries above off the socket; otherwise they would count as answers
    // to the first measured round trips.
    client.Collect(100);

    const int n = 5000;
    LARGE_INTEGER start = Now();
    int answered = 0;
    // Only one datagram is under way at a time, so this measures latency. An unanswered one adds
    // its whole wait to the total.
    for (int i = 0; i < n; ++i) {
        client.Send(1070, uint16_t(i), 9);
        answered += client.Receive(&ack, 1000) ? 1 : 0;
    }
    double t = Seconds(start, Now());
    printf("round trips: %d of %d answered, %.1f us each, %.0f per second\n", answered, n, t * 1e6 / n, n / t);

    const int burst = 200, bursts = 25;
    int got = 0;
    start = Now();
    // 25 bursts of 200 make 5000 datagrams again, but each burst is sent whole before its answers
    // are read. Reading stops at the first wait that runs out, so several lost answers cost a
    // burst one wait, not one each.
    for (int b = 0; b < bursts; ++b) {
        for (int i = 0; i < burst; ++i)
            client.Send(1070, uint16_t(i), 9);
        for (int i = 0; i < burst && client.Receive(&ack, 1000); ++i)
            ++got;
    }
    t = Seconds(start, Now());
    printf("bursts of %d: %d of %d acknowledged, %.0f datagrams per second\n", burst, got, burst * bursts, got / t);
}

void ResendPass()
{
    // The server's clock moves only by Advance here, so the test decides when packets fall due;
    // the measuring uses the performance counter, which goes on running.
    ScopedClock frozen;
    TestClock& clock = frozen.clock;
    BCServerCore core;
    core.GetUserTable().Init(BC_USER_BUCKETS);
    core.GetUdpPort().OpenUdpPort(nullptr, 0);
    core.SetServerRunning(1);
    BCTestClient sink;
    sink.Open();
    const int users = 400;
    for (int u = 0; u < users; ++u) {
        BCOnlineUser* user = core.GetUserTable().FindOrCreate(uint32_t(10000 + u));
        core.CreateSession(user)->SetAddress(sink.GetAddress());
        user->state = BC_USER_ONLINE;
        // Fills the user's whole window, so that the pass has 400 times BC_WINDOW_SIZE packets to
        // look at.
        for (int i = 0; i < BC_WINDOW_SIZE; ++i) {
            BCServerPacket* p = AllocPacket();
            p->SetupReply(user, 260, user->session->NextSequence());
            p->PutString("a message of some length for the bench");
            core.SendReliable(user, p);
        }
        // Empties the sink's socket after each user, as all 400 users share its address and their
        // packets would pile up there.
        sink.Collect(0);
    }
    clock.Advance(BC_PASS_PERIOD);
    LARGE_INTEGER start = Now();
    core.ResendUnacked();
    double overdue = Seconds(start, Now());
    start = Now();
    // The clock has not moved since the first pass, so this one times the walk over the users
    // without the sending.
    core.ResendUnacked(); // nothing is overdue now
    double idle = Seconds(start, Now());
    printf("resend pass: %d packets overdue %.1f ms (%.1f us a packet); nothing overdue %.1f us\n",
           users * BC_WINDOW_SIZE, overdue * 1e3, overdue * 1e6 / (users * BC_WINDOW_SIZE), idle * 1e6);
    core.DisconnectAllUsers();
}

// Lookups of one known address among few and among a flood of forged
// ones; the ratio shows whether the table's size costs each datagram.
void AddressLookups()
{
    ScopedClock frozen;
    BCResendQueue resends;
    auto lookups = [&](int entries) {
        BCAddressTable table(resends);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        for (int i = 0; i < entries; ++i) {
            a.sin_addr.s_addr = htonl(0x0A000000u + uint32_t(i));
            a.sin_port = htons(uint16_t(1024 + i % 50000));
            table.FindOrCreate(a, 1);
        }
        a.sin_addr.s_addr = htonl(0x0A000000u + uint32_t(entries / 2));
        a.sin_port = htons(uint16_t(1024 + (entries / 2) % 50000));
        const int n = 200000;
        LARGE_INTEGER start = Now();
        for (int i = 0; i < n; ++i)
            table.FindOrCreate(a, 0);
        return Seconds(start, Now()) / n;
    };
    const double few = lookups(1), flood = lookups(50000);
    printf("address table: %.3f us a lookup among 1, %.3f us among 50000 (%.1fx the floor)\n", few * 1e6, flood * 1e6,
           flood / few);
}

void LogLines(const std::string& directory)
{
    const int n = 5000;
    LARGE_INTEGER start = Now();
    // The debug level is in the "Log Type" that main sets, so each line takes the full way through
    // lock, formatting and flush.
    for (int i = 0; i < n; ++i)
        WriteLog(BC_LOG_DEBUG, BC_LOG_SERVER, "User Hello 123456", "one field", "two fields");
    double written = Seconds(start, Now());
    start = Now();
    // The level is 0x201 and the mask 4 + 128 = 0x84; they share no bit, so BeginLogLine returns
    // before it takes the lock.
    for (int i = 0; i < n; ++i)
        WriteLog(BC_LOG_ERROR | 0x200, BC_LOG_SERVER, nullptr); // not in the mask
    double filtered = Seconds(start, Now());
    // The floor: a line of the same length handed to an open file.
    const std::string floorFile = directory + "\\floor.log";
    FILE* file = fopen(floorFile.c_str(), "a");
    start = Now();
    for (int i = 0; file && i < n; ++i) {
        fputs("Debug Sat Dec 19 15:09:20 2026 Server User Hello 123456 one field two fields \n", file);
        // WriteLog flushes after each line too, so the ratio shows what lock, formatting and
        // reopening add.
        fflush(file);
    }
    double floor = Seconds(start, Now());
    if (file)
        fclose(file);
    DeleteFileA(floorFile.c_str());
    // The last line may have left the log open, and no periodic pass runs any more to close it.
    CloseLogFile();
    printf("log: %.1f us a written line (%.1fx a flushed line on an open file, %.1f us), %.3f us a filtered one "
           "(%s)\n",
           written * 1e6 / n, written / floor, floor * 1e6 / n, filtered * 1e6 / n, directory.c_str());
}

} // namespace

int main()
{
    ServiceKey key;
    TempFolder logs("bench");
    uint16_t port = FreeUdpPort();
    // The key has to be complete before Init and the server thread run, as the server takes its
    // port and log settings from it.
    key.Minimal(logs.Path().c_str(), port);
    key.Dword("Log Type", BC_LOG_INFO | BC_LOG_DEBUG);

    // All parts stay null: the round trips need only the core, which acknowledges datagrams
    // without a protocol part.
    BCServerParts parts;
    auto* server = new BCPartialServerThread(parts);
    server->Init();
    HANDLE thread = CreateThread(nullptr, 0, RunServer, server, 0, nullptr);
    RoundTrips(port);
    server->RequestStop();
    // RunServer still uses the object until Start returns, so the delete below must wait for the
    // thread's end.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    delete server;

    // From here the measurements call the core directly, without a server thread, so the bench
    // loads the sockets library itself and unloads it after the last of them.
    LoadWinsock("Ws2_32.dll");
    ResendPass();
    AddressLookups();
    // With the server gone, none of its own lines or file closings fall into the measured time.
    LogLines(logs.Path());
    UnloadWinsock();
    return 0;
}
