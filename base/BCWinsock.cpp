// Sockets library binding: load by name, look the entry points up in
// their fixed order, start the library and check the version it grants.
#include "BCWinsock.h"
#include <cstring>

// Binds the sockets library at run time. Load drops any earlier binding, fills a local table by
// name, starts the library and copies the table to g_winsock only after the version check, so a
// half-filled table is not seen there. Failures after the library is loaded go through Forget,
// which frees it and clears the shared state. No lock guards that state, so loading and unloading
// must not overlap with socket calls on other threads.
BCWinsockTable g_winsock;

namespace {

HMODULE g_library = nullptr;
// Set only after the version check, so it tells that g_winsock is usable, which a loaded g_library
// alone does not.
bool g_started = false;

struct Entry {
    const char* name;
    FARPROC* slot;
};

// The lookup order of the entry points.
void ListEntries(Entry (&out)[BC_WINSOCK_ENTRY_COUNT], BCWinsockTable& t)
{
    // Load excuses missing entries by index, so the four event-selection names must stay last. A
    // new entry needs BC_WINSOCK_ENTRY_COUNT raised with it, as i is not checked against the
    // array's size.
    int i = 0;
    // The slots have different function pointer types; viewing each as a FARPROC lets one loop
    // fill them all.
    auto add = [&](const char* name, auto& slot) { out[i++] = {name, reinterpret_cast<FARPROC*>(&slot)}; };
    add("accept", t.accept);
    add("bind", t.bind);
    add("closesocket", t.closesocket);
    add("connect", t.connect);
    add("ioctlsocket", t.ioctlsocket);
    add("getpeername", t.getpeername);
    add("getsockname", t.getsockname);
    add("getsockopt", t.getsockopt);
    add("htonl", t.htonl);
    add("htons", t.htons);
    add("inet_addr", t.inet_addr);
    add("listen", t.listen);
    add("ntohl", t.ntohl);
    add("ntohs", t.ntohs);
    add("recv", t.recv);
    add("recvfrom", t.recvfrom);
    add("select", t.select);
    add("send", t.send);
    add("sendto", t.sendto);
    add("setsockopt", t.setsockopt);
    add("shutdown", t.shutdown);
    add("socket", t.socket);
    add("gethostname", t.gethostname);
    add("gethostbyname", t.gethostbyname);
    add("WSASetLastError", t.WSASetLastError);
    add("WSAGetLastError", t.WSAGetLastError);
    add("WSAIsBlocking", t.WSAIsBlocking);
    add("WSACancelBlockingCall", t.WSACancelBlockingCall);
    add("WSAAsyncGetServByName", t.WSAAsyncGetServByName);
    add("WSAAsyncGetServByPort", t.WSAAsyncGetServByPort);
    add("WSAAsyncGetProtoByName", t.WSAAsyncGetProtoByName);
    add("WSAAsyncGetProtoByNumber", t.WSAAsyncGetProtoByNumber);
    add("WSAAsyncGetHostByName", t.WSAAsyncGetHostByName);
    add("WSAAsyncGetHostByAddr", t.WSAAsyncGetHostByAddr);
    add("WSACancelAsyncRequest", t.WSACancelAsyncRequest);
    add("WSAAsyncSelect", t.WSAAsyncSelect);
    add("WSACleanup", t.WSACleanup);
    add("WSAStartup", t.WSAStartup);
    add("__WSAFDIsSet", t.WSAFDIsSet);
    add("WSAEventSelect", t.WSAEventSelect);
    add("WSACreateEvent", t.WSACreateEvent);
    add("WSACloseEvent", t.WSACloseEvent);
    add("WSAEnumNetworkEvents", t.WSAEnumNetworkEvents);
}

void Forget()
{
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    g_started = false;
    // The pointers lead into the freed library, so they are cleared with it. WSACleanup is not
    // called here; after a successful start the caller has to do it first.
    memset(&g_winsock, 0, sizeof g_winsock);
}

} // namespace

// The last entries of the table: event selection.
constexpr int kEventSelectionEntries = 4;

static int Load(const char* libraryName, bool eventSelection)
{
    // An earlier binding is given up even if the new load then fails.
    UnloadWinsock();
    g_library = LoadLibraryA(libraryName);
    if (!g_library)
        return 0;

    BCWinsockTable table{};
    Entry entries[BC_WINSOCK_ENTRY_COUNT];
    ListEntries(entries, table);
    for (int i = 0; i < BC_WINSOCK_ENTRY_COUNT; ++i) {
        const Entry& e = entries[i];
        *e.slot = GetProcAddress(g_library, e.name);
        // Without event selection, 43 - 4 = 39: indexes 39 (WSAEventSelect) to 42 may stay null,
        // while a missing __WSAFDIsSet at 38 still fails the load.
        if (!*e.slot && (eventSelection || i < BC_WINSOCK_ENTRY_COUNT - kEventSelectionEntries)) {
            Forget();
            return 0;
        }
    }

    WSADATA data;
    const WORD wanted = MAKEWORD(1, 1);
    if (table.WSAStartup(wanted, &data) != 0) {
        Forget();
        return 0;
    }
    // WSAStartup can succeed and yet grant another version. The start must then be balanced by
    // WSACleanup, called through the local table because g_winsock is still empty.
    if (data.wVersion != wanted) {
        table.WSACleanup();
        Forget();
        return 0;
    }
    g_winsock = table;
    g_started = true;
    return 1;
}

int LoadWinsock(const char* libraryName) { return Load(libraryName, true); }

int LoadWinsockWithoutEventSelection(const char* libraryName) { return Load(libraryName, false); }

void UnloadWinsock()
{
    if (!g_library)
        return;
    // Has to come before Forget, which clears this pointer and frees the code behind it.
    if (g_started && g_winsock.WSACleanup)
        g_winsock.WSACleanup();
    Forget();
}

int IsWinsockLoaded() { return g_started ? 1 : 0; }
