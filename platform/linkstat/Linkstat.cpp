// The dial-up status library over the platform's remote-access service:
// it enumerates the active connections and reports their state in the
// records the client expects.
#include "Linkstat.h"
#include <ras.h>
#include <cstring>
#include <vector>

namespace {

// The handles of the last enumeration; the client gets their positions + 1.
std::vector<HRASCONN> g_connections;

// The array sizes come from the types, so a caller cannot pass a wrong length. The source may lack
// a terminator; the result has one, cut to N - 1 characters if needed.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    size_t n = strnlen(from, M < N ? M : N - 1);
    memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

extern "C" DWORD WINAPI BRasEnumConnections(BRasConnection* buffer, DWORD* byteCount, DWORD* count)
{
    // Only the first record's size field is read, so the caller has to set it before the call.
    if (!buffer || !byteCount || !count || *byteCount < sizeof(BRasConnection)
        || buffer->size != sizeof(BRasConnection))
        return ERROR_INVALID_PARAMETER;
    // Counts whole records: 1000 bytes offer room for two of 412.
    DWORD offered = *byteCount / sizeof(BRasConnection);
    std::vector<RASCONNA> native(offered);
    for (RASCONNA& c : native)
        c.dwSize = sizeof(RASCONNA);
    DWORD bytes = DWORD(sizeof(RASCONNA) * native.size()), found = 0;
    DWORD result = RasEnumConnectionsA(native.data(), &bytes, &found);
    // Returns before g_connections is touched, so numbers handed out earlier keep their meaning.
    if (result != 0)
        return result;
    // From here on the numbers of the previous enumeration no longer apply.
    g_connections.clear();
    for (DWORD i = 0; i < found && i < offered; ++i) {
        g_connections.push_back(native[i].hrasconn);
        BRasConnection& out = buffer[i];
        out.size = sizeof(BRasConnection);
        out.connection = i + 1;
        CopyText(out.entryName, native[i].szEntryName);
        CopyText(out.deviceType, native[i].szDeviceType);
        CopyText(out.deviceName, native[i].szDeviceName);
    }
    *count = DWORD(g_connections.size());
    *byteCount = DWORD(sizeof(BRasConnection) * g_connections.size());
    return 0;
}

extern "C" DWORD WINAPI BRasGetConnectStatus(DWORD connection, BRasConnectionStatus* status)
{
    // Numbers start at 1, so 0 is refused and 1 means g_connections[0].
    if (!status || status->size != sizeof(BRasConnectionStatus) || connection == 0 || connection > g_connections.size())
        return ERROR_INVALID_HANDLE;
    RASCONNSTATUSA native = {};
    native.dwSize = sizeof native;
    DWORD result = RasGetConnectStatusA(g_connections[connection - 1], &native);
    if (result != 0)
        return result;
    // Passed on unchanged, since BRAS_CONNECTED has the value the remote-access service uses for a
    // connected line.
    status->state = native.rasconnstate;
    status->error = native.dwError;
    CopyText(status->deviceType, native.szDeviceType);
    CopyText(status->deviceName, native.szDeviceName);
    return 0;
}
