// Reading and writing the server's settings; a value that is missing (or
// of the wrong type) leaves its field as it was unless a default is named.
#include "BCServerSettings.h"
#include "PipeSecurity.h"
#include "AdminPaths.h"
#include "BCRegReader.h"
#include "RegistryValues.h"
#include "StringUtil.h"
#include <cctype>
#include <cstring>

namespace {

// The host that a proxy forwards to unless the settings name one: the
// server's own default.
constexpr const char* kDefaultProxyRemoteHost = "localhost";

// The value passes through a stack buffer of 260 bytes, and SetSettingText stores a heap copy of
// it, so the field never points at the buffer once this returns.
void ReadText(BCRegReader& key, const char* name, char** field)
{
    char buffer[260];
    if (key.QueryString(name, buffer, sizeof buffer))
        SetSettingText(field, buffer);
}

void ReadNumber(BCRegReader& key, const char* name, uint32_t* field)
{
    // Not initialised on purpose of the test below: it is looked at only after the query has
    // succeeded.
    DWORD value;
    if (key.QueryDword(name, &value))
        *field = value;
}

// The registry number is an unsigned DWORD, so a negative setting comes back through the cast:
// 0xFFFFFFFF is read as -1, the value zip and country start with. WriteToRegistry casts the other
// way.
void ReadSigned(BCRegReader& key, const char* name, int32_t* field)
{
    DWORD value;
    if (key.QueryDword(name, &value))
        *field = int32_t(value);
}

void ReadSwitch(BCRegReader& key, const char* name, bool* field)
{
    int value;
    if (key.QueryBool(name, &value))
        *field = value != 0;
}

// A null text writes nothing, so a value already in the key stays there. An empty text is not null
// and is still passed on.
void WriteTextIfSet(HKEY key, const char* name, const char* text)
{
    if (text)
        WriteRegText(key, name, text);
}

} // namespace

// The copy is made before ReplaceString runs, so text may even be the string that the field holds
// now.
void SetSettingText(char** field, const char* text) { ReplaceString(field, DuplicateString(text)); }

// The separator is the one text that is set from the start; the others stay null until they are
// read or assigned.
BCServerSettings::BCServerSettings() { SetSettingText(&textSeparator, "'"); }

BCServerSettings::~BCServerSettings()
{
    // Every text the record owns is in this list; a new char* field must be added here too, or its
    // last copy leaks.
    for (char** field : {&address, &city, &state, &company, &web, &connectString, &textSeparator, &redirectHost,
                         &logFileName, &logDirectory, &registerNotice, &proxyRemoteHost})
        ReplaceString(field, nullptr);
    DeleteIpRules(ipRules);
}

// Can be called again on a filled record. Details that hang on a switch are read only when the
// switch is on, so with it off they keep what the record held before.
void BCServerSettings::ReadFromRegistry()
{
    BCRegReader key;
    key.Open(HKEY_LOCAL_MACHINE, GetParametersKeyPath()); // a failed open fails every read

    ReadNumber(key, "UDP Listen Port", &udpListenPort);
    ReadSwitch(key, "Redirect", &redirect);
    if (redirect) {
        ReadText(key, "Redirect Host", &redirectHost);
        ReadNumber(key, "Redirect Port", &redirectPort);
    }
    ReadSwitch(key, "Enable Logging", &enableLogging);
    ReadSwitch(key, "Auto Open Log", &autoOpenLog);
    // This does not depend on enableLogging, although WriteToRegistry stores the log details only
    // while logging is on. Details stored earlier stay in the key and are read again here.
    if (autoOpenLog) {
        ReadNumber(key, "Open Log Period", &openLogPeriod);
        ReadNumber(key, "Open Log Size", &openLogSize);
    }
    ReadSwitch(key, "Log To File", &logToFile);
    if (logToFile)
        ReadText(key, "Log File Name", &logFileName);

    char directory[260];
    // The default directory is asked for only when the server has no directory of its own.
    if (key.QueryString("Log Directory Name", directory, sizeof directory)
        || key.QueryString("Default Log Directory Name", directory, sizeof directory)) {
        size_t n = strlen(directory);
        // One trailing backslash is cut, so "D:\Logs\" is kept as "D:\Logs". Testing n first keeps
        // an empty text from being indexed at -1.
        if (n && directory[n - 1] == '\\')
            directory[n - 1] = '\0';
        SetSettingText(&logDirectory, directory);
    } else {
        SetSettingText(&logDirectory, "");
    }
    ReadNumber(key, "Log Type", &logType);

    int accepting;
    // The registry holds the opposite sense of the field: a stored 1 gives refuseRegistrations
    // false, a stored 0 gives true. The write inverts it again.
    if (key.QueryBool("Get Register Request", &accepting))
        refuseRegistrations = accepting == 0;
    ReadText(key, "Register Notice", &registerNotice);
    ReadText(key, "Connect String", &connectString);
    char separator[260];
    // Unlike the texts read through ReadText, a missing separator goes back to the apostrophe
    // instead of keeping the earlier one.
    SetSettingText(&textSeparator, key.QueryString("Text Seperator", separator, sizeof separator) ? separator : "'");

    ReadText(key, "Address", &address);
    ReadText(key, "City", &city);
    ReadText(key, "State", &state);
    ReadText(key, "Company", &company);
    ReadText(key, "Web", &web);
    ReadSigned(key, "Zip", &zip);
    ReadSigned(key, "Country", &country);
    ReadSwitch(key, "CopyDetails", &copyDetails);

    // From here the defaults are assigned before each read, so a missing value gives the default
    // and not what an earlier read or a page left in the field.
    enableProxy = false;
    ReadSwitch(key, "Enable Proxy", &enableProxy);
    proxyListenPort = 4500;
    ReadNumber(key, "Proxy Listen Port", &proxyListenPort);
    char host[260];
    SetSettingText(&proxyRemoteHost,
                   key.QueryString("Proxy Remote Host", host, sizeof host) ? host : kDefaultProxyRemoteHost);
    proxyRemotePort = 4000;
    ReadNumber(key, "Proxy Remote Port", &proxyRemotePort);
    enableHttpd = false;
    ReadSwitch(key, "Enable Httpd", &enableHttpd);

    departments.Clear();
    departments.SetListVersion(0); // a missing key: version 0
    departments.ReadFromRegistry(GetServiceKeyPath(), "Departments");

    int grant;
    if (key.QueryBool("IP Grant", &grant)) {
        ipGrant = grant != 0;
        DeleteIpRules(ipRules);
        ReadIpRules(ipRules, GetParametersKeyPath(), "IP Except");
    } else {
        ipGrant = true;
    }
}

// Departments and IP rules are written even when the Parameters key cannot be opened, since they
// do not use its handle. Details of a switch that is off are not written and not deleted, so their
// old values remain in the key. The caller gets no result.
void BCServerSettings::WriteToRegistry()
{
    if (HKEY key = CreateWriteKey(GetParametersKeyPath())) {
        // Runs after the key is created, because it only opens an existing one, and before the
        // connect string is written, so the protection is applied first. The handle held here
        // keeps the access it was opened with.
        ProtectParametersKey();
        WriteRegNumber(key, "UDP Listen Port", udpListenPort);
        WriteRegSwitch(key, "Redirect", redirect);
        if (redirect) {
            WriteTextIfSet(key, "Redirect Host", redirectHost);
            WriteRegNumber(key, "Redirect Port", redirectPort);
        }
        WriteRegSwitch(key, "Enable Logging", enableLogging);
        if (enableLogging) {
            WriteRegSwitch(key, "Auto Open Log", autoOpenLog);
            if (autoOpenLog) {
                WriteRegNumber(key, "Open Log Period", openLogPeriod);
                WriteRegNumber(key, "Open Log Size", openLogSize);
            }
            WriteRegSwitch(key, "Log To File", logToFile);
            if (logToFile)
                WriteTextIfSet(key, "Log File Name", logFileName);
            WriteTextIfSet(key, "Text Seperator", textSeparator);
            WriteTextIfSet(key, "Log Directory Name", logDirectory);
            WriteRegNumber(key, "Log Type", logType);
        }
        WriteRegSwitch(key, "Get Register Request", !refuseRegistrations);
        WriteTextIfSet(key, "Register Notice", registerNotice);
        WriteTextIfSet(key, "Connect String", connectString);
        WriteTextIfSet(key, "Address", address);
        WriteTextIfSet(key, "City", city);
        WriteTextIfSet(key, "State", state);
        WriteTextIfSet(key, "Company", company);
        WriteTextIfSet(key, "Web", web);
        WriteRegNumber(key, "Zip", DWORD(zip));
        WriteRegNumber(key, "Country", DWORD(country));
        WriteRegSwitch(key, "CopyDetails", copyDetails);
        WriteRegSwitch(key, "Enable Proxy", enableProxy);
        if (enableProxy) {
            WriteRegNumber(key, "Proxy Listen Port", proxyListenPort);
            WriteTextIfSet(key, "Proxy Remote Host", proxyRemoteHost);
            WriteRegNumber(key, "Proxy Remote Port", proxyRemotePort);
        }
        departments.WriteToRegistry(GetServiceKeyPath(), "Departments");
        WriteRegSwitch(key, "Enable Httpd", enableHttpd);
        WriteRegSwitch(key, "IP Grant", ipGrant);
        RegCloseKey(key);
    } else {
        departments.WriteToRegistry(GetServiceKeyPath(), "Departments");
    }
    WriteIpRules(ipRules, GetParametersKeyPath(), "IP Except");
}

// With size 4 and the apostrophe as separator, "A'b" becomes "a''": the letter takes one byte, the
// pair two, and the NUL the last, so "b" is left out. A null source gives an empty string; a size
// of 0 or less leaves the destination untouched.
void BCServerSettings::EscapeSqlText(const char* source, char* destination, int size) const
{
    if (size <= 0)
        return;
    const char separator = textSeparator && textSeparator[0] ? textSeparator[0] : '\'';
    int n = 0;
    for (const char* p = source ? source : ""; *p; ++p) {
        if (*p == separator) {
            // Room is needed for both characters and the NUL.
            if (n + 3 > size)
                break;
            destination[n++] = *p;
            destination[n++] = *p;
        } else {
            if (n + 2 > size)
                break;
            // The cast matters for bytes from 0x80 up: as a negative char they would be outside
            // what tolower accepts.
            destination[n++] = char(tolower(static_cast<unsigned char>(*p)));
        }
    }
    destination[n] = '\0';
}

long ProtectParametersKey()
{
    HKEY key = nullptr;
    // WRITE_DAC is the right needed to replace the key's access list; no right to read or write
    // values is asked for.
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, GetParametersKeyPath(), 0, WRITE_DAC, &key);
    if (result != ERROR_SUCCESS)
        return result;
    BCPipeSecurity security;
    result = security.ApplyToKey(key);
    RegCloseKey(key);
    return result;
}
