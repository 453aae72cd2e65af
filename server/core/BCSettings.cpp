// Reading the settings: each value by name and type, missing or malformed
// values leave the setting as it was unless a default is given.
#include "BCSettings.h"
#include "BCRegReader.h"
#include "StringUtil.h"
#include <cstring>

namespace {

// Matches the name buffers in BCLogSettings, so a terminated log name read through this size is
// not cut when GetLogSettings copies it.
constexpr int kValueBuffer = 260;

// Replaces the slot only when the read succeeds, so a value deleted from the registry keeps its
// earlier text through a reload.
void ReadString(BCRegReader& key, const char* name, char** slot)
{
    char text[kValueBuffer];
    if (key.QueryString(name, text, sizeof text))
        ReplaceString(slot, DuplicateString(text));
}

// Replaces the slot on every call: a value that was deleted goes back to the fallback at the next
// reload, unlike with ReadString.
void ReadStringOr(BCRegReader& key, const char* name, char** slot, const char* fallback)
{
    char text[kValueBuffer];
    ReplaceString(slot, DuplicateString(key.QueryString(name, text, sizeof text) ? text : fallback));
}

void ReadNumber(BCRegReader& key, const char* name, DWORD* slot) { key.QueryDword(name, slot); }

void ReadNumberOr(BCRegReader& key, const char* name, DWORD* slot, DWORD fallback)
{
    if (!key.QueryDword(name, slot))
        *slot = fallback;
}

void ReadBool(BCRegReader& key, const char* name, int* slot) { key.QueryBool(name, slot); }

void ReadBoolOr(BCRegReader& key, const char* name, int* slot, int fallback)
{
    if (!key.QueryBool(name, slot))
        *slot = fallback;
}

// Cuts the text to fit and terminates it: "abcdef" into a buffer of 4 gives n = 3 and "abc". Null
// text gives an empty string; a size below 1 writes nothing.
void Copy(const char* text, char* buffer, int size)
{
    if (size < 1)
        return;
    size_t n = text ? strnlen(text, size_t(size) - 1) : 0;
    // memcpy may not be given a null source even for zero bytes, hence the literal.
    memcpy(buffer, text ? text : "", n);
    buffer[n] = '\0';
}

} // namespace

const char* BuildServiceKeyPath() { return "SYSTEM\\CurrentControlSet\\Services\\Hubrin\\"; }

BCSettings::BCSettings() { InitializeCriticalSection(&m_lock); }

BCSettings::~BCSettings()
{
    // Each string the settings own has to be in this list; a new char* member must be added here
    // or it leaks.
    for (char** s : {&address, &city, &state, &company, &web, &password, &connectString, &textSeparator, &redirectHost,
                     &logFileName, &logDirectoryName, &registerNotice, &proxyRemoteHost})
        ReplaceString(s, nullptr);
    DeleteCriticalSection(&m_lock);
}

// Runs with the settings lock held by ReadSettings, because it replaces strings that other threads
// copy under that lock.
void BCSettings::ReadParameters(BCRegReader& key)
{
    ReadNumber(key, "UDP Listen Port", &udpListenPort);
    ReadBool(key, "Redirect", &redirect);
    // Tests the member, not the read: if "Redirect" is missing, the flag from the previous load
    // decides whether host and port are read.
    if (redirect) {
        ReadString(key, "Redirect Host", &redirectHost);
        ReadNumber(key, "Redirect Port", &redirectPort);
    }
    ReadBool(key, "Enable Logging", &enableLogging);
    ReadBool(key, "Auto Open Log", &autoOpenLog);
    if (autoOpenLog) {
        ReadNumber(key, "Open Log Period", &openLogPeriod);
        ReadNumber(key, "Open Log Size", &openLogSize);
    }
    ReadBool(key, "Log To File", &logToFile);
    if (logToFile)
        ReadString(key, "Log File Name", &logFileName);

    char directory[kValueBuffer];
    // Unlike the plain strings, the directory does not survive a reload that finds neither value:
    // it becomes empty.
    if (!key.QueryString("Log Directory Name", directory, sizeof directory)
        && !key.QueryString("Default Log Directory Name", directory, sizeof directory))
        directory[0] = '\0';
    size_t n = strlen(directory);
    // Drops one trailing backslash: "C:\Logs\" has n = 8, so index 7 is cleared and "C:\Logs"
    // stays.
    if (n > 0 && directory[n - 1] == '\\')
        directory[n - 1] = '\0';
    ReplaceString(&logDirectoryName, DuplicateString(directory));

    ReadNumber(key, "Log Type", &logType);
    ReadBool(key, "Get Register Request", &getRegisterRequest);
    ReadString(key, "Register Notice", &registerNotice);
    ReadString(key, "Connect String", &connectString);
    // The name is the registry lookup key as spelled; with another spelling the stored value would
    // be missed and the fallback used.
    ReadStringOr(key, "Text Seperator", &textSeparator, "'");
    ReadString(key, "Address", &address);
    ReadString(key, "City", &city);
    ReadString(key, "State", &state);
    ReadString(key, "Company", &company);
    ReadString(key, "Web", &web);
    ReadString(key, "Password", &password);
    ReadNumber(key, "Zip", &zip);
    ReadNumber(key, "Country", &country);
    ReadBool(key, "CopyDetails", &copyDetails);
    ReadBoolOr(key, "Enable Proxy", &enableProxy, 0);
    ReadNumberOr(key, "Proxy Listen Port", &proxyListenPort, 4500);
    ReadStringOr(key, "Proxy Remote Host", &proxyRemoteHost, "localhost");
    ReadNumberOr(key, "Proxy Remote Port", &proxyRemotePort, 4000);
    ReadBoolOr(key, "Enable Httpd", &enableHttpd, 0);

    int grant;
    if (key.QueryBool("IP Grant", &grant)) {
        addressRules.SetGrant(grant);
        HKEY rules = nullptr;
        if (RegOpenKeyExA(key.GetKey(), "IP Except", 0, KEY_QUERY_VALUE, &rules) == ERROR_SUCCESS) {
            addressRules.ReadRules(rules);
            RegCloseKey(rules);
        } else {
            addressRules.ReadRules(nullptr);
        }
    } else {
        addressRules.SetGrant(1);
    }
}

void BCSettings::ReadSettings(const char* serviceKeyPath)
{
    // The departments are read into a separate list before the lock is taken, so this part of the
    // registry work does not hold up readers.
    BCDepartmentList fresh;
    fresh.SetListVersion(departments.GetListVersion());
    fresh.ReadFromRegistry(serviceKeyPath, "Departments");

    char path[300];
    // At most 288 characters are kept; with the 10 of "Parameters" and the terminator that makes
    // 299 of the 300 bytes.
    strncpy(path, serviceKeyPath, sizeof path - 12);
    path[sizeof path - 12] = '\0';
    strcat(path, "Parameters");
    BCRegReader key;
    bool opened = key.Open(HKEY_LOCAL_MACHINE, path);

    Lock();
    if (opened) {
        ReadParameters(key);
    } else {
        enableHttpd = 0;
        addressRules.SetGrant(1);
    }
    departments.TakeFrom(fresh);
    Unlock();
}

int BCSettings::CanRun()
{
    Lock();
    int ok = udpListenPort != 0 && connectString != nullptr;
    Unlock();
    return ok;
}

void BCSettings::GetLogSettings(BCLogSettings* out)
{
    Lock();
    out->enableLogging = enableLogging;
    out->autoOpenLog = autoOpenLog;
    out->openLogPeriod = openLogPeriod;
    out->openLogSize = openLogSize;
    out->logToFile = logToFile;
    out->logType = logType;
    Copy(logFileName, out->logFileName, sizeof out->logFileName);
    Copy(logDirectoryName, out->logDirectoryName, sizeof out->logDirectoryName);
    Unlock();
}

// Takes a pointer to member so that the string pointer itself is read inside the lock; a char*
// argument would be read before it and could be freed by a reload.
void BCSettings::CopyString(char* const BCSettings::*field, char* buffer, int size)
{
    Lock();
    Copy(this->*field, buffer, size);
    Unlock();
}

int BCSettings::IsAddressAdmitted(uint32_t address)
{
    Lock();
    int admitted = addressRules.IsAddressAdmitted(address);
    Unlock();
    return admitted;
}

BCSettings& GetServerSettings()
{
    static BCSettings settings;
    return settings;
}

// Values missing from the registry keep their earlier contents, so after a good first load this
// can still return 1 when the port has since been deleted.
int ReloadServerSettings()
{
    BCSettings& settings = GetServerSettings();
    settings.ReadSettings(BuildServiceKeyPath());
    return settings.CanRun();
}
