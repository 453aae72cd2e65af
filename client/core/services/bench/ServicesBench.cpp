// The services benchmark, run by hand (bench/run-services.sh): a mailbox
// check of the dovecot of the run against a plain blocking POP3 dialogue
// of the same commands, and a patch download from its vsftpd against
// curl's time for the same file (measured by the script, same run).
// Figures are printed, never judged.
//
//   services_bench.exe --pop3 host:port user [--ftp host:port file size --curl-us N] [--rounds R]
//   (the POP3 password on the first line of standard input)
#include "BCPatchDownloader.h"
#include "BCPop3Socket.h"
#include "BCSocketTable.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include <algorithm>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times the POP3 check and the patch download over several rounds and prints medians. Each mail
// round runs a check that reads every header, a second one on the unchanged box, and the plain
// dialogue as the yardstick. The check and the downloader report through window messages to this
// thread, so Pump has to dispatch them while the clock runs. TimedCheck and the download loop
// clear the last outcome before each start, since Pump stops on it.
double Micros(Clock::time_point a, Clock::time_point b)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1000.0;
}

// Takes a copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Pump(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    MSG msg;
    // Gives up after 60 seconds without saying so; the caller has to look at its own condition
    // afterwards.
    while (!done() && Clock::now() - start < std::chrono::seconds(60)) {
        // Wakes for a message or after 50 ms, so done is asked again even when nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        // The queue is emptied before the next wait, because that wait wakes only for input that
        // is new since the last look.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

// The sockets window as the mail check sees it.
struct MailWindow {
    HWND hwnd = nullptr;
    BCSocketTable table;
    WPARAM last = 0;
    LPARAM lastValue = 0;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MailWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // The pointer is set after CreateWindowA returns, so messages sent during creation find
        // null and get the default handling.
        if (self) {
            LRESULT result = 0;
            if (message == B_MSG_MAIL) {
                // Progress reports land here too; Ended ignores them, as it knows only the three
                // final codes.
                self->last = wParam;
                self->lastValue = lParam;
                return 0;
            }
            if (self->table.HandleOwnerMessage(message, wParam, lParam, &result))
                return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    MailWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivServicesBench";
        RegisterClassA(&wc);
        // A message-only window: it is never shown and serves just to receive what the sockets
        // post.
        hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // The window keeps this address, so the object must not be moved or copied while messages
        // can arrive.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    bool Ended() const { return last == BC_POP3_COMPLETE || last == BC_POP3_REFUSED || last == BC_POP3_UNREACHABLE; }
};

// One check; its time in microseconds, or -1 when it did not complete.
double TimedCheck(MailWindow& window, BCPop3Socket& socket, uint16_t port, LPARAM* value)
{
    // Without this, Ended would still see the previous check's outcome and Pump would return at
    // once.
    window.last = 0;
    socket.Reset();
    socket.GetPeerAddress()->m_port = port;
    const auto start = Clock::now();
    socket.Connect(reinterpret_cast<void*>(1));
    Pump([&] { return window.Ended(); });
    const auto end = Clock::now();
    *value = window.lastValue;
    return window.last == BC_POP3_COMPLETE ? Micros(start, end) : -1;
}

// The same dialogue on a blocking socket: greeting, USER, PASS, STAT, one
// TOP for every message, QUIT; each reply read to its end.
double PlainDialogue(uint16_t port, const std::string& user, const std::string& password, int count)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    // The connection goes to the local machine; only the port of the host:port argument is used.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const auto start = Clock::now();
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return -1;
    }
    std::string held;
    // Reads until the end text is in held and removes everything up to it. Bytes behind it stay
    // for the next reply, and a closed or failed connection answers false.
    auto readUntil = [&](const char* end) {
        char buffer[8192];
        size_t at;
        while ((at = held.find(end)) == std::string::npos) {
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            held.append(buffer, size_t(n));
        }
        held.erase(0, at + strlen(end));
        return true;
    };
    auto command = [&](const std::string& line, const char* end) {
        const std::string text = line + "\r\n";
        // Looks only for the end of the reply, not at whether the server accepted the command. A
        // partial send counts as a failure.
        return send(s, text.data(), int(text.size()), 0) == int(text.size()) && readUntil(end);
    };
    // The chain stops at the first step that fails, so no command goes out after a lost
    // connection.
    bool ok = readUntil("\r\n") && command("USER " + user, "\r\n") && command("PASS " + password, "\r\n")
              && command("STAT", "\r\n");
    // The 0 asks for the headers and no body lines; this reply has several lines and ends with a
    // dot on a line of its own.
    for (int i = 1; ok && i <= count; ++i)
        ok = command("TOP " + std::to_string(i) + " 0", "\r\n.\r\n");
    ok = ok && command("QUIT", "\r\n");
    const auto end = Clock::now();
    closesocket(s);
    return ok ? Micros(start, end) : -1;
}

// Stands in for the patch dialog: a status other than BC_PATCH_OK marks the round as failed, and
// received holds the latest byte count, which main compares with the expected size.
class Dialog : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_PATCH_STATUS && wParam != BC_PATCH_OK)
            failed = true;
        if (message == B_MSG_PATCH_PROGRESS)
            received = uint32_t(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    bool failed = false;
    uint32_t received = 0;
};

// Without a colon, find gives npos, adding 1 wraps to 0, and the whole text is read as the port.
uint16_t PortOf(const std::string& hostPort) { return uint16_t(atoi(hostPort.substr(hostPort.find(':') + 1).c_str())); }

} // namespace

int main(int argc, char** argv)
{
    std::string pop3, user, ftp, file;
    uint32_t size = 0;
    double curlMicros = 0;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The count test makes sure the values are there; an option that lacks one falls through
        // to the usage text and exit code 2.
        if (a == "--pop3" && i + 2 < argc) {
            pop3 = argv[++i];
            user = argv[++i];
        } else if (a == "--ftp" && i + 3 < argc) {
            ftp = argv[++i];
            file = argv[++i];
            size = uint32_t(strtoul(argv[++i], nullptr, 10));
        } else if (a == "--curl-us" && i + 1 < argc) {
            curlMicros = atof(argv[++i]);
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = atoi(argv[++i]);
        } else {
            std::cerr << "usage: services_bench --pop3 host:port user [--ftp host:port file size --curl-us N]\n";
            return 2;
        }
    }
    if (!LoadWinsockWithoutEventSelection("wsock32.dll")) {
        std::cerr << "no sockets library\n";
        return 1;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (!pop3.empty()) {
        std::string password;
        std::getline(std::cin, password);
        MailWindow window;
        BCNetSettings settings;
        auto* address = new BCPeerAddress;
        // Kept in network byte order, hence htonl.
        address->m_ip = htonl(INADDR_LOOPBACK);
        address->m_realIp = address->m_ip;
        address->m_connectionType = 4;
        BCPop3Socket socket(user.c_str(), password.c_str(), BC_MSG_POP3_REPORT, window.hwnd, &settings, address);
        socket.Create(0);
        std::vector<double> full, unchanged, plain;
        LPARAM count = 0, value = 0;
        for (int r = 0; r < rounds; ++r) {
            socket.Quit(); // every round reads every header again
            full.push_back(TimedCheck(window, socket, PortOf(pop3), &count));
            // Runs straight after the full check, with no Quit between them, so that it measures a
            // box whose headers were just read.
            unchanged.push_back(TimedCheck(window, socket, PortOf(pop3), &value));
            // The number of TOP commands comes from the checks before it, so the plain dialogue
            // must run last.
            plain.push_back(PlainDialogue(PortOf(pop3), user, password, int(BCPop3Socket::GetNewMailCount())));
        }
        const double messages = double(BCPop3Socket::GetNewMailCount());
        const double f = Median(full), u = Median(unchanged), p = Median(plain);
        printf("pop3: %.0f messages; check with every header %.0f us (%.1f us/message), unchanged box %.0f us\n",
               messages, f, messages ? f / messages : 0, u);
        printf("pop3: plain blocking dialogue %.0f us; check/plain %.2f\n", p, p > 0 ? f / p : 0);
        (void)count;
    }
    if (!ftp.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const std::string folder = std::string(temp) + "kivbench";
        // Fails when the folder is left from an earlier run, which does no harm.
        CreateDirectoryA(folder.c_str(), nullptr);
        BCNetSettings owner;
        owner.m_uin = 1001;
        Dialog dialog;
        dialog.CreateEx(0, AfxRegisterWndClass(0), "Patch", 0, 0, 0, 0, 0, nullptr, nullptr);
        BCPatchDownloader downloader(owner, folder.c_str());
        downloader.Create(&dialog);
        downloader.SetControlPort(PortOf(ftp));
        std::vector<double> times;
        std::string digest;
        for (int r = 0; r < rounds; ++r) {
            // Both are cleared before the start; an old count equal to size would end Pump at
            // once.
            dialog.failed = false;
            dialog.received = 0;
            const auto start = Clock::now();
            if (!downloader.StartDownload(ftp.substr(0, ftp.find(':')).c_str(), file.c_str(), "bench.bin", size))
                break;
            // A size argument that differs from the real file keeps this waiting until Pump's time
            // limit.
            Pump([&] { return dialog.failed || dialog.received == size; });
            const auto end = Clock::now();
            downloader.Abort();
            // A failed round ends the series, and the median is taken from the rounds before it.
            if (dialog.failed)
                break;
            times.push_back(Micros(start, end));
            digest = downloader.GetDigest();
        }
        const double t = Median(times);
        // Bytes per microsecond equal millions of bytes per second: 1,000,000 bytes in 10,000 us
        // are 100 MB/s.
        printf("ftp: %u bytes in %.0f us (%.1f MB/s), SHA-256 %s\n", size, t, t > 0 ? size / t : 0, digest.c_str());
        if (curlMicros > 0)
            printf("ftp: curl %.0f us; downloader/curl %.2f\n", curlMicros, t / curlMicros);
        DeleteFileA(downloader.GetLocalPath().c_str());
        downloader.DestroyWindow();
        dialog.DestroyWindow();
    }
    return 0;
}
