// Run by hand: a file transfer between two transfer threads over loopback
// against a plain TCP copy of the same bytes in the same run (2048- and
// 65536-byte writes), the paced rates against their formula, and the time
// from a resumed transfer's start to its first data.
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCWinsock.h"
#include "LoopbackSettings.h"
#include "ClientMessages.h"
#include "Framework.h"
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

// Runs a file transfer between two controls in one process and sets its speed beside a raw socket
// copy of equal size. Transfer starts the receiver, then the sender, and pumps the main thread so
// that both controls' events reach their Probe windows; the receiver's probe supplies completion,
// byte count and first-data time. main makes the source file once and uses it for the full, paced
// and resumed runs. What lies at the receiver's path before a run decides which case is measured,
// so it is deleted or half filled each time.
CWinApp s_app("Peer Bench");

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

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts units of 100 ns, so ten million of them make a second.
    auto s = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; };
    return s(kernel) + s(user);
}

// A dialog stand-in that counts what the transfer reports.
struct Probe {
    HWND hwnd = nullptr;
    bool complete = false;
    bool closed = false;
    uint64_t bytesDone = 0;
    double firstData = 0;
    BCFileTransferControl* answerer = nullptr; // answers "file exists" with resume
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (self && m == B_WM_CHAT_EVENT) {
            // The nickname arrives as a character array that the window has to free.
            if (w == BC_FT_EV_NICKNAME)
                delete[] reinterpret_cast<char*>(l);
            if (w == BC_FT_EV_QUESTION) {
                auto* question = reinterpret_cast<BCProtocolPacket*>(l);
                question->Seek(0);
                // The file number is copied out before the packet is freed, because the answer
                // must name the file. A probe without an answerer frees the question and leaves it
                // unanswered.
                uint32_t number = uint32_t(question->ReadLong());
                delete question;
                if (self->answerer)
                    self->answerer->AnswerFileExists(4, number, nullptr);
            }
            if (w == BC_FT_EV_COMPLETE)
                self->complete = true;
            if (w == BC_FT_EV_PEER_CLOSED)
                self->closed = true;
            if (w == BC_FT_EV_BYTES_DONE) {
                // The latest report replaces the previous one; it is not added to it.
                self->bytesDone = uint64_t(l);
                // Zero means no data yet. The first report fixes the time and later ones leave it
                // alone.
                if (!self->firstData)
                    self->firstData = Now();
            }
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
    Probe()
    {
        static ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "KivBenchProbe";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        hwnd = CreateWindowExA(0, "KivBenchProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    ~Probe() { DestroyWindow(hwnd); }
};

// Returns nothing on a timeout, so callers read the probe to learn how the wait ended. The queue
// is emptied between tests of done, and an idle wait lasts at most 5 ms, so a run can overshoot
// its limit slightly.
void Pump(const std::function<bool()>& done, double seconds)
{
    double end = Now() + seconds;
    while (!done() && Now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

std::string TempPath(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // GetTempPathA ends the path with a backslash, so the name can follow directly.
    return std::string(temp) + name;
}

void MakeFile(const std::string& path, uint64_t size)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string block(1 << 20, 'b');
    // i * 13 alone repeats every 256 bytes; i >> 10 shifts the pattern by one per KiB, so byte 0
    // is 0 and byte 1024 is 1.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 13 + (i >> 10));
    DWORD w;
    // The 1 MiB block repeats and the last write is cut to what is left. A file of 50 MiB
    // therefore equals the first half of one of 100 MiB, which the resume run relies on.
    for (uint64_t done = 0; done < size; done += block.size())
        WriteFile(f, block.data(), DWORD(std::min<uint64_t>(block.size(), size - done)), &w, nullptr);
    CloseHandle(f);
}

struct Run {
    double seconds = 0;
    double firstData = 0;
    uint64_t bytes = 0;
};

// One transfer of the file; with speed set and a limit, stops after limit seconds.
Run Transfer(const std::string& file, const std::string& target, uint32_t speed, double limit)
{
    // Declared before the controls, so the windows outlive the controls that report to them.
    Probe senderProbe, receiverProbe;
    BCFileTransferControl receiver, sender;
    int port = receiver.StartThread(receiverProbe.hwnd, LoopbackSettings(2002, "Bob"));
    receiver.SetReceiveDirectory(target.c_str());
    receiverProbe.answerer = &receiver;
    // The receiver is told whom to expect before the sender starts. The number must match the one
    // in the sender's settings, 1001.
    receiver.ExpectPeer(1001, kLoopback, kLoopback);
    if (speed != 100)
        receiver.SetSpeed(speed);
    sender.StartThread(senderProbe.hwnd, LoopbackSettings(1001, "Ann"));
    BCFileList* list = new BCFileList();
    list->AddPath(file.c_str());
    BCPeerAddress peer;
    peer.m_uin = 2002;
    peer.m_ip = kLoopback;
    peer.m_port = port;
    Run run;
    double start = Now();
    sender.SendFiles(peer, list);
    // A resumed file would ask; answer resume for the bench.
    Pump([&] { return receiverProbe.complete || receiverProbe.closed; }, limit);
    // Read before the two Stop calls, so shutting down is not counted. firstData is -1 when no
    // bytes were reported.
    run.seconds = Now() - start;
    run.firstData = receiverProbe.firstData ? receiverProbe.firstData - start : -1;
    run.bytes = receiverProbe.bytesDone;
    sender.Stop();
    receiver.Stop();
    return run;
}

// The plain TCP copy: a reader thread and a writer with the given write size.
double PlainCopy(uint64_t total, int writeSize)
{
    SOCKET listener = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = kLoopback;
    g_winsock.bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    g_winsock.listen(listener, 1);
    int length = sizeof(a);
    g_winsock.getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    // The reader captures locals by reference, so it must be joined before this function returns.
    // The listener is already listening, so connect succeeds even if accept has not been reached.
    std::thread reader([&] {
        SOCKET s = g_winsock.accept(listener, nullptr, nullptr);
        std::string buffer(65536, '\0');
        uint64_t got = 0;
        while (got < total) {
            int n = g_winsock.recv(s, &buffer[0], int(buffer.size()), 0);
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
        g_winsock.closesocket(s);
    });
    SOCKET s = g_winsock.socket(AF_INET, SOCK_STREAM, 0);
    g_winsock.connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    std::string block(size_t(writeSize), 'p');
    double start = Now();
    for (uint64_t sent = 0; sent < total;) {
        // send may take less than offered, so the count advances by its result. For 100 MiB,
        // 2048-byte writes come to 51,200 calls if each is taken whole, and 65,536-byte writes to
        // 1,600.
        int n = g_winsock.send(s, block.data(), int(std::min<uint64_t>(block.size(), total - sent)), 0);
        if (n <= 0)
            break;
        sent += uint64_t(n);
    }
    // Waiting for the reader before the clock is read makes the time cover the bytes' arrival and
    // not just their handover to the socket buffer.
    reader.join();
    double seconds = Now() - start;
    g_winsock.closesocket(s);
    g_winsock.closesocket(listener);
    return seconds;
}

} // namespace

int main()
{
    if (!LoadWinsock("Ws2_32.dll"))
        return 1;
    const uint64_t total = 100ull << 20;
    std::string file = TempPath("kiv_bench_100m.bin"), target = TempPath("kiv_bench_in");
    CreateDirectoryA(target.c_str(), nullptr);
    MakeFile(file, total);
    // The receiver stores the file under the source's own name, so this must match the name given
    // above.
    std::string received = target + "\\kiv_bench_100m.bin";
    DeleteFileA(received.c_str());

    double cpu = CpuSeconds();
    Run full = Transfer(file, target, 100, 600);
    // Read before the plain copies run, so it holds the CPU of the transfer alone, both ends
    // included.
    double transferCpu = CpuSeconds() - cpu;
    double mb = double(total) / 1048576.0;
    double plain2k = PlainCopy(total, 2048), plain64k = PlainCopy(total, 65536);
    printf("100 MiB at speed 100: %.2f s, %.1f MB/s (received %llu bytes), process CPU %.2f s\n", full.seconds,
           mb / full.seconds, (unsigned long long)full.bytes, transferCpu);
    printf("plain TCP copy, 2048-byte writes: %.2f s, %.1f MB/s; ratio transfer/plain %.2f\n", plain2k, mb / plain2k,
           plain2k / full.seconds);
    printf("plain TCP copy, 65536-byte writes: %.2f s, %.1f MB/s; ratio transfer/plain %.2f\n", plain64k, mb / plain64k,
           plain64k / full.seconds);

    // The formula gives 51,200 bytes/s at 98, 2,048 at 50 and about 1,138 at 10. At 98 that is
    // some 300 KB in 6 seconds, so the limit ends the run long before 100 MiB. A speed of 100
    // would divide by zero.
    for (uint32_t speed : {98u, 50u, 10u}) {
        // Removes the previous run's partial file, which would otherwise raise the file-exists
        // question and turn this into a resume.
        DeleteFileA(received.c_str());
        Run paced = Transfer(file, target, speed, 6);
        double formula = 2048.0 * 1000.0 / double((100 - speed) * 20);
        double rate = double(paced.bytes) / paced.seconds;
        printf("speed %u: %.0f bytes/s over %.1f s, formula %.0f, ratio %.2f\n", speed, rate, paced.seconds, formula,
               rate / formula);
    }

    // Resume: half the file is there already and the receiver answers resume.
    DeleteFileA(received.c_str());
    MakeFile(received, total / 2);
    Run resumed = Transfer(file, target, 100, 600);
    printf("resume of a half-present file: first data after %.3f s, %.2f s in all (%llu bytes done)\n",
           resumed.firstData, resumed.seconds, (unsigned long long)resumed.bytes);
    // The files go first, because RemoveDirectoryA removes only an empty directory.
    DeleteFileA(received.c_str());
    DeleteFileA(file.c_str());
    RemoveDirectoryA(target.c_str());
    return 0;
}
