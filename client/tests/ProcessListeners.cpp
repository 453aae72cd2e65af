// The ports a process listens on: each of its handles is duplicated into
// this process and asked for its socket name; of those, the ones the
// system lists as listening.
#include <winsock2.h>
#include "ProcessListeners.h"
#include <iphlpapi.h>
#include <winternl.h>
#include <vector>

namespace {

// Joins two views of the system, since neither is enough alone: the handle table tells which
// process owns a socket but not whether it listens, and the TCP table lists the listening ports. A
// port counts when a socket of the process is bound to it without a peer and the TCP table has it
// too. Only IPv4 is looked at, and 0 stands for no port.
constexpr ULONG kSystemHandleInformation = 16;
constexpr NTSTATUS kInfoLengthMismatch = NTSTATUS(0xC0000004L);

struct HandleEntry {
    ULONG processId;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

struct HandleTable {
    ULONG count;
    // Declared with one element, but the entries run on to count in the buffer behind it.
    HandleEntry entries[1];
};

// Every TCP port of the system in the listening state.
std::set<int> SystemListeners()
{
    std::set<int> ports;
    std::vector<char> table(1 << 16);
    DWORD size = DWORD(table.size());
    DWORD result;
    // Each call writes the size it needs into size; the table can grow between two calls, hence a
    // loop and not a single retry.
    while ((result = GetExtendedTcpTable(table.data(), &size, FALSE, AF_INET, TCP_TABLE_BASIC_LISTENER, 0))
           == ERROR_INSUFFICIENT_BUFFER)
        table.resize(size);
    if (result != NO_ERROR)
        return ports;
    const auto* rows = reinterpret_cast<const MIB_TCPTABLE*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i)
        ports.insert(ntohs(u_short(rows->table[i].dwLocalPort)));
    return ports;
}

// Bound, and no peer: a listener (or a datagram or dead socket).
int ListeningPort(SOCKET s)
{
    sockaddr_in own = {};
    int length = sizeof own;
    // A handle that is no socket fails this call and so drops out.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&own), &length) != 0 || own.sin_family != AF_INET)
        return 0;
    sockaddr_in peer = {};
    length = sizeof peer;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        return 0;
    return ntohs(own.sin_port);
}

} // namespace

std::set<int> ListeningPorts(DWORD processId)
{
    std::set<int> ports;
    HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, processId);
    if (!process)
        return ports;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::vector<char> buffer(1 << 20);
    ULONG length = 0;
    NTSTATUS status;
    // The buffer doubles from 1 MB to at most 64 MB; if the table still does not fit, the status
    // stays non-zero and the result is empty.
    while ((status = NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS(kSystemHandleInformation), buffer.data(),
                                              ULONG(buffer.size()), &length))
               == kInfoLengthMismatch
           && buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status == 0) {
        const std::set<int> listening = SystemListeners();
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        for (ULONG i = 0; i < table->count; ++i) {
            const HandleEntry& entry = table->entries[i];
            HANDLE copy = nullptr;
            // The owner is compared first, so no other process's handles are duplicated.
            if (entry.processId != processId
                || !DuplicateHandle(process, HANDLE(ULONG_PTR(entry.handle)), GetCurrentProcess(), &copy, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS))
                continue;
            if (const int port = ListeningPort(SOCKET(copy)))
                if (listening.count(port))
                    ports.insert(port);
            // Closes only the copy; the process keeps its own handle.
            CloseHandle(copy);
        }
    }
    WSACleanup();
    CloseHandle(process);
    return ports;
}
