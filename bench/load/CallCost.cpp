// What one sockets or wait call costs under Wine, counted by the kernel: run
// as "perf stat -e syscalls:sys_enter_write,syscalls:sys_enter_writev --
// wine CallCost.exe MODE" and compare with MODE none; every request to the
// wineserver is one write or writev. Each mode makes 10,000 calls on a
// non-blocking UDP socket of 127.0.0.1, as Hubrin's main thread does.
//   CallCost none|wait|enum|fionread|emptyrecv|send|sendrecv|peek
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
        } else if (!strcmp(mode, "peek")) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        }
    }
    closesocket(s);
    WSACleanup();
    return 0;
}
