// The server's settings, read from the Parameters key of its service (and
// the neighbouring "Departments" key) at start-up and on every reload.
#pragma once
#include "BCAddressRules.h"
#include "BCDepartmentList.h"
#include "BCSerializable.h"
#include <windows.h>

// The server uses the base library's classes of these names.
using kivbase::BCDepartment;
using kivbase::BCDepartmentList;
using kivbase::BCSerializable;

class BCRegReader;

// "SYSTEM\CurrentControlSet\Services\Hubrin\" (with the trailing backslash).
const char* BuildServiceKeyPath();

// What the log needs of the settings, copied under the settings lock.
struct BCLogSettings {
    int enableLogging;
    int autoOpenLog;
    DWORD openLogPeriod;
    DWORD openLogSize; // megabytes
    int logToFile;
    DWORD logType;
    char logFileName[260];
    char logDirectoryName[260];
};

class BCSettings : public BCSerializable {
public:
    BCSettings();
    ~BCSettings() override;
    BCSettings(const BCSettings&) = delete;
    BCSettings& operator=(const BCSettings&) = delete;

    // Reads every value that can be read; the others stay as they were.
    void ReadSettings(const char* serviceKeyPath);
    // The server cannot run without a port and a connect string.
    int CanRun();

    void GetLogSettings(BCLogSettings* out);
    // Copies a string setting under the lock; an unset one gives "".
    void CopyString(char* const BCSettings::*field, char* buffer, int size);
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    int IsAddressAdmitted(uint32_t address);

    // Company details.
    char* address = nullptr;
    char* city = nullptr;
    char* state = nullptr;
    char* company = nullptr;
    char* web = nullptr;
    char* password = nullptr; // salted one-way digest
    DWORD zip = 0;
    DWORD country = 0;
    int copyDetails = 0;

    char* connectString = nullptr;
    char* textSeparator = nullptr;
    DWORD udpListenPort = 0;

    int redirect = 0;
    char* redirectHost = nullptr;
    DWORD redirectPort = 0;

    int enableLogging = 0;
    int autoOpenLog = 0;
    DWORD openLogPeriod = 0;
    DWORD openLogSize = 0;
    int logToFile = 0;
    char* logFileName = nullptr;
    char* logDirectoryName = nullptr;
    DWORD logType = 0;

    int getRegisterRequest = 0;
    char* registerNotice = nullptr;

    int enableProxy = 0;
    DWORD proxyListenPort = 0;
    DWORD proxyRemotePort = 0;
    char* proxyRemoteHost = nullptr;

    int enableHttpd = 0;

    BCDepartmentList departments;
    BCAddressRules addressRules;

private:
    void ReadParameters(BCRegReader& key);

    CRITICAL_SECTION m_lock;
};

// The one settings object of the process.
BCSettings& GetServerSettings();
// Re-reads every setting of the service key into it; whether the server can
// run with them.
int ReloadServerSettings();
