// The administration program's copy of the server's own settings (the
// service's "Parameters" key, its "Departments" and "IP Except" keys). Read
// once at start, changed by the pages, written back on Apply.
#pragma once
#include "BCDepartmentList.h"
#include "BCIpRule.h"
#include "BCSerializable.h"
#include <cstdint>

using kivbase::BCDepartment;
using kivbase::BCDepartmentList;
using kivbase::BCSerializable;

class BCServerSettings : public BCSerializable {
public:
    BCServerSettings();
    ~BCServerSettings() override;
    BCServerSettings(const BCServerSettings&) = delete;
    BCServerSettings& operator=(const BCServerSettings&) = delete;

    void ReadFromRegistry();
    void WriteToRegistry();
    // Copies the text for use between SQL quotes: the separator's first
    // character doubled, every other character lower-cased, never more than
    // size bytes with the NUL; a doubled separator goes whole or not at all.
    void EscapeSqlText(const char* source, char* destination, int size) const;

    // Texts are heap copies owned by the record, or null (not set).
    char* address = nullptr;
    char* city = nullptr;
    char* state = nullptr;
    char* company = nullptr;
    char* web = nullptr;
    int32_t zip = -1;
    int32_t country = -1;
    bool copyDetails = false;
    char* connectString = nullptr;
    char* textSeparator = nullptr;
    uint32_t udpListenPort = 0;
    bool redirect = false;
    char* redirectHost = nullptr;
    uint32_t redirectPort = 0;
    bool enableLogging = false;
    bool autoOpenLog = false;
    uint32_t openLogPeriod = 0; // 0 daily, 1 weekly, 2 monthly, 3 by size
    uint32_t openLogSize = 0;   // MB
    bool logToFile = false;
    char* logFileName = nullptr;
    char* logDirectory = nullptr;
    uint32_t logType = 0; // 1 error, 4 info, 16 warning, 128 debug
    bool refuseRegistrations = true;
    char* registerNotice = nullptr;
    bool enableProxy = false;
    uint32_t proxyListenPort = 4500;
    uint32_t proxyRemotePort = 4000;
    char* proxyRemoteHost = nullptr;
    bool enableHttpd = false;
    BCDepartmentList departments;
    BCIpRuleArray ipRules;
    bool ipGrant = true;
};

// Replaces a text field with a copy of text (null for null).
void SetSettingText(char** field, const char* text);

// The Parameters key holds the connect string with its password: only the
// administrators and the system account may open it. The registry's result.
long ProtectParametersKey();
