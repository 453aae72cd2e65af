// Run-time binding of the sockets library: the library is loaded by name
// and every socket call of the server goes through this table.
#pragma once
#include <winsock2.h>
#include <windows.h>

struct BCWinsockTable {
    decltype(&::accept) accept;
    decltype(&::bind) bind;
    decltype(&::closesocket) closesocket;
    decltype(&::connect) connect;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::getpeername) getpeername;
    decltype(&::getsockname) getsockname;
    decltype(&::getsockopt) getsockopt;
    decltype(&::htonl) htonl;
    decltype(&::htons) htons;
    decltype(&::inet_addr) inet_addr;
    decltype(&::listen) listen;
    decltype(&::ntohl) ntohl;
    decltype(&::ntohs) ntohs;
    decltype(&::recv) recv;
    decltype(&::recvfrom) recvfrom;
    decltype(&::select) select;
    decltype(&::send) send;
    decltype(&::sendto) sendto;
    decltype(&::setsockopt) setsockopt;
    decltype(&::shutdown) shutdown;
    decltype(&::socket) socket;
    decltype(&::gethostname) gethostname;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::WSASetLastError) WSASetLastError;
    decltype(&::WSAGetLastError) WSAGetLastError;
    decltype(&::WSAIsBlocking) WSAIsBlocking;
    decltype(&::WSACancelBlockingCall) WSACancelBlockingCall;
    decltype(&::WSAAsyncGetServByName) WSAAsyncGetServByName;
    decltype(&::WSAAsyncGetServByPort) WSAAsyncGetServByPort;
    decltype(&::WSAAsyncGetProtoByName) WSAAsyncGetProtoByName;
    decltype(&::WSAAsyncGetProtoByNumber) WSAAsyncGetProtoByNumber;
    decltype(&::WSAAsyncGetHostByName) WSAAsyncGetHostByName;
    decltype(&::WSAAsyncGetHostByAddr) WSAAsyncGetHostByAddr;
    decltype(&::WSACancelAsyncRequest) WSACancelAsyncRequest;
    decltype(&::WSAAsyncSelect) WSAAsyncSelect;
    decltype(&::WSACleanup) WSACleanup;
    decltype(&::WSAStartup) WSAStartup;
    decltype(&::__WSAFDIsSet) WSAFDIsSet; // exported as "__WSAFDIsSet"
    decltype(&::WSAEventSelect) WSAEventSelect;
    decltype(&::WSACreateEvent) WSACreateEvent;
    decltype(&::WSACloseEvent) WSACloseEvent;
    decltype(&::WSAEnumNetworkEvents) WSAEnumNetworkEvents;
};

constexpr int BC_WINSOCK_ENTRY_COUNT = 43;

// The bound entry points; all null until LoadWinsock succeeds.
extern BCWinsockTable g_winsock;

// Loads the library, binds all 43 entry points and starts version 1.1
// exactly; 0 leaves nothing loaded.
int LoadWinsock(const char* libraryName);
// The same for sockets owned by windows ("wsock32.dll"): the four entry
// points of event selection may be missing and stay null.
int LoadWinsockWithoutEventSelection(const char* libraryName);
// Cleans the library up when its start succeeded and frees it.
void UnloadWinsock();
int IsWinsockLoaded();
