// What one sockets or wait call costs under Wine, counted by the kernel: run
// as "perf stat -e syscalls:sys_enter_write,syscalls:sys_enter_writev --
// wine CallCost.exe MODE" and compare with MODE none; every request to the
// wineserver is one write or writev. Each mode makes 10,000 calls on a
// non-blocking UDP socket of 127.0.0.1, as Hubrin's main thread does.
//   CallCost none|wait|enum|fionread|emptyrecv|send|sendrecv|peek
//            |ovsendrecv|skipsendrecv
// The ov modes send and receive overlapped, the result taken at once; skip
// also sets the socket to complete without signalling it on success.
#include <winsock2.h>
#include <windows.h>
#include <cstring>

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "none";
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in self = {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0
        || getsockname(s, reinterpret_cast<sockaddr*>(&self), &length) != 0)
        return 1;
    HANDLE event = WSACreateEvent();
    WSAEventSelect(s, event, FD_READ);
    const sockaddr* to = reinterpret_cast<const sockaddr*>(&self);
    char buffer[512] = {};
    const bool skip = !strcmp(mode, "skipsendrecv");
    if (skip)
        SetFileCompletionNotificationModes(reinterpret_cast<HANDLE>(s),
                                           FILE_SKIP_SET_EVENT_ON_HANDLE | FILE_SKIP_COMPLETION_PORT_ON_SUCCESS);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int failures = 0;
    // One overlapped call, its result taken at once when it completed inline.
    auto overlapped = [&](bool send) {
        WSABUF b = {send ? 64u : u_long(sizeof buffer), buffer};
        WSAOVERLAPPED o = {};
        o.hEvent = skip ? nullptr : done;
        DWORD n = 0, flags = 0;
        int r = send ? WSASendTo(s, &b, 1, &n, 0, to, sizeof self, &o, nullptr)
                     : WSARecvFrom(s, &b, 1, &n, &flags, nullptr, nullptr, &o, nullptr);
        if (r != 0 && WSAGetLastError() == WSA_IO_PENDING)
            r = WSAGetOverlappedResult(s, &o, &n, TRUE, &flags) ? 0 : -1;
        failures += r != 0;
    };
    for (int i = 0; i < 10000; ++i) {
        if (!strcmp(mode, "wait")) {
            WaitForMultipleObjects(1, &event, FALSE, 0);
        } else if (!strcmp(mode, "enum")) {
            WSANETWORKEVENTS events;
            WSAEnumNetworkEvents(s, event, &events);
        } else if (!strcmp(mode, "fionread")) {
            u_long waiting;
            ioctlsocket(s, FIONREAD, &waiting);
        } else if (!strcmp(mode, "emptyrecv")) {
            recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr);
        } else if (!strcmp(mode, "send")) {
            sendto(s, buffer, 64, 0, to, sizeof self);
        } else if (!strcmp(mode, "sendrecv")) {
            sendto(s, buffer, 64, 0, to, sizeof self);
            recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr);
        } else if (!strcmp(mode, "ovsendrecv") || skip) {
            overlapped(true);
            overlapped(false);
        } else if (!strcmp(mode, "peek")) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        }
    }
    if (failures)
        return 2;
    CloseHandle(done);
    closesocket(s);
    WSACleanup();
    return 0;
}
