// The tips store shared by every owner: tips received from the server wait
// in memory until they are appended to the tips file named by DefaultPrefs.
#include "BCPreferences.h"
#include "Registry.h"
#include "TextHelpers.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include <cstring>

// Filters tips by number, queues them and appends them to a text file, one per line. g_tipVersion
// is the highest number written so far; -1 means that the registry has not been read yet, so
// InitNetworkDefaults has to run before AddTip. AddTip queues a newer tip and flushes at once, and
// the queue is kept while no file path is set.
int32_t g_tipVersion = -1;
BCPtrArray g_pendingTips;

void BCPreferences::InitNetworkDefaults()
{
    if (g_tipVersion == -1) {
        DWORD version = 0;
        // A failed read leaves version at 0, so tips from number 1 on are accepted.
        ReadRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Tip Version", &version);
        g_tipVersion = int32_t(version);
    }
    SetSocksServer("Enter your socks server");
    SetProxySocks4Host("Enter your proxy server");
}

char* BCPreferences::ReadDefaultTips(char* buffer, int size)
{
    return ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Hintcast", buffer, size) ? buffer
                                                                                                          : nullptr;
}

void BCPreferences::AddTip(int32_t number, const char* text)
{
    if (number <= g_tipVersion)
        return;
    // The queue owns the tip and its text until FlushTips deletes both.
    g_pendingTips.Add(new BCTip{number, DupString(text)});
    FlushTips();
}

void BCPreferences::FlushTips()
{
    char path[260];
    if (g_pendingTips.GetCount() == 0 || !ReadDefaultTips(path, sizeof path))
        return;
    try {
        ZCFileStream file;
        file.Open(path, ZC_MODE_APPN);
        for (int i = 0; i < g_pendingTips.GetCount(); ++i) {
            auto* tip = static_cast<BCTip*>(g_pendingTips.GetAt(i));
            // Tips queued out of order are dropped: with 9 and then 8 waiting at version 7, 9 is
            // written and 8 skipped.
            if (tip->number <= g_tipVersion)
                continue;
            if (tip->text)
                file.WriteBlock(tip->text, int(strlen(tip->text)));
            file.WriteByte(0x0A);
            // Raised only after text and newline are written, so AddTip still accepts a number
            // whose write threw.
            g_tipVersion = tip->number;
        }
        file.Close();
    } catch (const ZCException&) {
    }
    while (g_pendingTips.GetCount() > 0) {
        auto* tip = static_cast<BCTip*>(g_pendingTips.RemoveAt(g_pendingTips.GetCount() - 1));
        delete[] tip->text;
        delete tip;
    }
    WriteRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Tip Version", DWORD(g_tipVersion));
}
