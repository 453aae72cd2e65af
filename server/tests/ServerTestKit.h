// Helpers for server tests of every part: a settable clock, the service
// key written and removed, temporary folders and reading files back.
#pragma once
#include "BCRegReader.h"
#include "BCSettings.h"
#include "ServerClock.h"
#include <windows.h>
#include <string>
#include <vector>

class TestClock : public BCClock {
public:
    uint32_t Now() override { return now; }
    void Advance(uint32_t seconds) { now += seconds; }
    uint32_t now = 946684800u + 86400u * 10; // a Tuesday in January 2000
};

// Installs a test clock for the life of the object.
class ScopedClock {
public:
    ScopedClock() { SetServerClock(&clock); }
    ~ScopedClock() { SetServerClock(nullptr); }
    TestClock clock;
};

// The service key of the server, emptied before and after each use.
class ServiceKey {
public:
    ServiceKey() { Remove(); }
    ~ServiceKey() { Remove(); }
    static void Remove() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Hubrin"); }
    void String(const char* name, const char* value, const char* subkey = "Parameters")
    {
        SetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), subkey, name, value);
    }
    void Dword(const char* name, DWORD value, const char* subkey = "Parameters")
    {
        SetRegistryDword(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), subkey, name, value);
    }
    void Delete(const char* name, const char* subkey = "Parameters")
    {
        std::string path = std::string(BuildServiceKeyPath()) + subkey;
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
    }
    // What a working server needs, logging into the given folder.
    void Minimal(const char* logDirectory, DWORD port)
    {
        String("Connect String", "DRIVER=SQLite3;Database=/tmp/none.db");
        Dword("UDP Listen Port", port);
        String("Enable Logging", "Yes");
        Dword("Log Type", 0xFF);
        String("Log Directory Name", logDirectory);
        String("IP Grant", "Yes"); // replaces rules an earlier reload kept
    }
};

// A fresh folder under the temporary directory, removed with its files.
class TempFolder {
public:
    explicit TempFolder(const char* tag);
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::vector<std::string> Files() const;

private:
    std::string m_path;
};

std::vector<std::string> ReadLines(const std::string& file);
// The texts of the "Server" lines of every log file in the folder, without
// level, time, source and the closing blank.
std::vector<std::string> LogTexts(const TempFolder& folder);
std::string ReadWhole(const std::string& file);

// The global settings read again from the service key.
void ReloadGlobalSettings();
