// Helpers for server tests of every part: a settable clock, the service
// key written and removed, temporary folders and reading files back.
#pragma once
#include "BCRegReader.h"
#include "BCSettings.h"
#include "ServerClock.h"
#include <windows.h>
#include <string>
#include <vector>

// The frozen base clock's seconds, read and set like a number.
class FrozenSeconds {
public:
    operator uint32_t() const { return ServerNow(); }
    FrozenSeconds& operator=(uint32_t seconds)
    {
        BCClock::Freeze(seconds, BCClock::Milliseconds());
        return *this;
    }
    FrozenSeconds& operator+=(uint32_t seconds)
    {
        BCClock::Advance(uint64_t(seconds) * 1000);
        return *this;
    }
};

// The frozen base clock's milliseconds, read and set like a number.
class FrozenMilliseconds {
public:
    operator uint64_t() const { return BCClock::Milliseconds(); }
    FrozenMilliseconds& operator=(uint64_t milliseconds)
    {
        BCClock::Freeze(BCClock::Seconds(), milliseconds);
        return *this;
    }
    FrozenMilliseconds& operator+=(uint64_t milliseconds)
    {
        BCClock::Advance(milliseconds);
        return *this;
    }
};

struct TestClock {
    void Advance(uint32_t seconds) { now += seconds; }
    FrozenSeconds now;
};

// Freezes the base clock for the life of the object, on a Tuesday in
// January 2000.
class ScopedClock {
public:
    ScopedClock() { BCClock::Freeze(946684800 + 86400 * 10, 1000000); }
    ~ScopedClock() { BCClock::Release(); }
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
