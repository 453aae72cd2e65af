// The counters of the reconnect logic: how many attempts were made in this
// round and how long to wait before the next.
#include "BCPreferences.h"

int32_t g_reconnectCounter = 0;
int32_t g_reconnectDelay = -1;

void BCPreferences::ResetReconnectCounter(int on)
{
    g_reconnectCounter = on ? 0 : -1;
    if (!on)
        g_reconnectDelay = -1;
}

int BCPreferences::CountReconnectAttempt()
{
    if (g_reconnectCounter < 0)
        return 0;
    int modulus = Connection().connectionType == CONNECTION_DIALUP ? 30 : 50;
    g_reconnectCounter = (g_reconnectCounter + 1) % modulus;
    return g_reconnectCounter > 0;
}

void BCPreferences::SetReconnectDelay() { g_reconnectDelay = g_reconnectCounter >= 10 ? 120000 : 10000; }

int BCPreferences::ElapseReconnectDelay(int32_t milliseconds)
{
    if (g_reconnectDelay <= 0)
        return 0;
    g_reconnectDelay -= milliseconds;
    return g_reconnectDelay <= 0;
}
