// A dial-up status library for tests: one connection whose state the test
// sets through an extra export, answering the client's two entry points.
#include "Linkstat.h"

namespace {
int g_connected = 0;
int g_enumFails = 0;
} // namespace

extern "C" void WINAPI SetScriptedConnection(int connected, int enumFails)
{
    g_connected = connected;
    g_enumFails = enumFails;
}

extern "C" DWORD WINAPI BRasEnumConnections(BRasConnection* buffer, DWORD* byteCount, DWORD* count)
{
    if (g_enumFails)
        return ERROR_NOT_READY;
    if (!buffer || buffer->size != sizeof(BRasConnection) || *byteCount < 2 * sizeof(BRasConnection))
        return ERROR_INVALID_PARAMETER;
    // A disconnected entry first, so the client has to look at each.
    buffer[0].connection = 7;
    buffer[1].size = sizeof(BRasConnection);
    buffer[1].connection = 8;
    *count = 2;
    *byteCount = 2 * sizeof(BRasConnection);
    return 0;
}

extern "C" DWORD WINAPI BRasGetConnectStatus(DWORD connection, BRasConnectionStatus* status)
{
    if (!status || status->size != sizeof(BRasConnectionStatus))
        return ERROR_INVALID_PARAMETER;
    status->state = connection == 8 && g_connected ? BRAS_CONNECTED : 0;
    return 0;
}
