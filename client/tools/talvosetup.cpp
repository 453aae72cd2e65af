// talvosetup: makes an owner as a finished registration would leave it, so
// that Talvo signs that owner in at its next start. Passwords come on
// standard input, one a line (the owner's, then the POP3 account's).
//
//   talvosetup add-owner <UIN> <host> <port> [--save-password]
//              [--pop3 <host> <account> <minutes>] [--contacts N] [--high-security]
//
// Exit codes: 0 done, 1 the files could not be written, 2 bad arguments,
// 3 the owner exists already.
#include "BCContact.h"
#include "BCOwner.h"
#include "BCRecordDatabase.h"
#include "ClientGlobals.h"
#include "CryptoLibrary.h"
#include "OwnerEventFiles.h"
#include "RecordKeys.h"
#include "Registry.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_ARGUMENTS = 2;
constexpr int EXIT_EXISTS = 3;

// The pop fields count only when pop3 is set. No password is kept here, because main reads those
// separately from standard input.
struct Options {
    uint32_t uin = 0;
    std::string host;
    int32_t port = 0;
    bool savePassword = false;
    bool pop3 = false;
    std::string popHost, popAccount;
    int32_t popMinutes = 0;
    long contacts = 0;
    bool highSecurity = false;
};

// The whole text must be one decimal number: "80" passes, "80x" stops strtoll at the x and fails,
// and an empty text is refused by the first test. A number too big for long long comes back
// clamped and so falls outside the ranges used here. *value changes only on success.
bool ParseNumber(const char* text, long long minimum, long long maximum, long long* value)
{
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (!*text || *end || n < minimum || n > maximum)
        return false;
    *value = n;
    return true;
}

// Five entries are the least: program, verb, UIN, host and port. Options may follow in any order,
// and a repeated one overwrites the earlier value. On false, *o may be partly filled, so the
// caller must not use it.
bool ParseArguments(int argc, char** argv, Options* o)
{
    if (argc < 5 || std::strcmp(argv[1], "add-owner") != 0)
        return false;
    long long n = 0;
    // The upper limit keeps the owner's UIN positive when WriteOwner casts it to int32_t for the
    // database.
    if (!ParseNumber(argv[2], 1001, 2147483646, &n))
        return false;
    o->uin = uint32_t(n);
    o->host = argv[3];
    if (o->host.empty() || !ParseNumber(argv[4], 1, 65535, &n))
        return false;
    o->port = int32_t(n);
    for (int i = 5; i < argc; ++i) {
        std::string a = argv[i];
        // An option whose values are cut short fails its count test and ends in the final else as
        // a bad argument: --pop3 at index 5 needs argc of at least 9.
        if (a == "--save-password")
            o->savePassword = true;
        else if (a == "--pop3" && i + 3 < argc) {
            o->pop3 = true;
            o->popHost = argv[++i];
            o->popAccount = argv[++i];
            if (!ParseNumber(argv[++i], 1, 1440, &n))
                return false;
            o->popMinutes = int32_t(n);
        } else if (a == "--high-security") {
            o->highSecurity = true;
        } else if (a == "--contacts" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 100000, &n))
                return false;
            o->contacts = long(n);
        } else
            return false;
    }
    return true;
}

// getline takes off the line feed; the loop drops the carriage return left by input with Windows
// line ends. At the end of input the result is an empty string.
std::string ReadLine()
{
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Only the registry key decides; the database folder is not looked at.
bool OwnerExists(uint32_t uin)
{
    char path[300];
    std::snprintf(path, sizeof path, "%sOwners\\%u", CLIENT_REGISTRY_KEY, uin);
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The path must stay the one OwnerExists opens, or a failed run would leave behind the very key
// that check finds.
void RemoveOwnerSettings(uint32_t uin)
{
    char path[300];
    std::snprintf(path, sizeof path, "%sOwners\\%u", CLIENT_REGISTRY_KEY, uin);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

// The contacts take the UINs after the owner's, skipping none.
uint32_t ContactUin(const Options& o, long index) { return o.uin + 1 + uint32_t(index); }

// Fills the owner in memory, saves the settings, then writes the records. A failure in the
// database part therefore comes after settings have been written, which is why main removes them
// on a nonzero result.
int WriteOwner(const Options& o, const std::string& password, const std::string& popPassword)
{
    SetOwnerKey(o.uin);
    BCOwner owner(o.uin);
    owner.SetNick(std::to_string(o.uin).c_str());
    owner.UpdateDisplayName();
    owner.SetPassword(password.c_str());
    owner.SetCurrentPassword(password.c_str());
    // The password is set on the owner with or without --save-password; the option decides only
    // these two flags.
    owner.m_savePassword = o.savePassword;
    owner.m_savePasswordPrompt = o.savePassword;
    owner.m_registrationState = 3;
    // A reference into owner, so what is set through it is also part of the object that
    // StoreObject gets below.
    BCPreferences& prefs = owner.m_preferences;
    if (o.highSecurity)
        prefs.m_securityLevel = 30;
    // Emptied first, so that the host from the command line is the only server in the list.
    prefs.m_servers.DeleteAll();
    prefs.m_servers.Add(new BCServerEntry(o.host.c_str(), o.port, -1));
    BCPreferences::Connection().connectionType = CONNECTION_PERMANENT;
    BCPreferences::Connection().firewall = 0;
    if (o.pop3) {
        prefs.SetPopServer(o.popHost.c_str());
        prefs.SetPopAccount(o.popAccount.c_str());
        prefs.SetPopPassword(popPassword.c_str());
        prefs.m_popCheck = 1;
        prefs.m_popTime = o.popMinutes;
    }
    prefs.Save();
    prefs.SaveServers();
    WriteRegString(HKEY_CURRENT_USER, g_ownerKey, "", "Name", owner.GetDisplayName());

    char base[300];
    // For owner 2001 the base is the database folder followed by \2001. main calls
    // ReadClientFolders before this function, since g_databaseDir is needed here.
    std::snprintf(base, sizeof base, "%s\\%u", g_databaseDir, o.uin);
    BCRecordDatabase database;
    database.Setup(base, o.uin, 1, 5);
    // The owner is stored under the same first key as the contacts, with the UIN as the second;
    // contacts start at the owner's UIN plus one, so none replaces this record.
    if (!database.Open() || !database.StoreObject(1, int32_t(o.uin), &owner))
        return EXIT_WRITE_FAILED;
    // Owner 2001 with --contacts 2 gets 2002 as "Contact 2002" and 2003 as "Contact 2003".
    for (long i = 0; i < o.contacts; ++i) {
        uint32_t uin = ContactUin(o, i);
        std::string nick = "Contact " + std::to_string(uin);
        BCContact contact(2, uin, nick.c_str(), nullptr, nullptr, nullptr, 0);
        if (!database.StoreObject(1, int32_t(uin), &contact))
            return EXIT_WRITE_FAILED;
    }
    database.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        std::fprintf(stderr, "usage: talvosetup add-owner <UIN> <host> <port> [--save-password] "
                             "[--pop3 <host> <account> <minutes>] [--contacts N] [--high-security]\n");
        return EXIT_ARGUMENTS;
    }
    // Tested before any password is read or anything is written, so an existing owner's settings
    // and records stay as they are.
    if (OwnerExists(options.uin)) {
        std::fprintf(stderr, "talvosetup: the owner %u exists already\n", options.uin);
        return EXIT_EXISTS;
    }
    // The order of these two reads is the order of the input lines. The second line is read only
    // with --pop3, so a caller without it need not send one.
    std::string password = ReadLine();
    std::string popPassword = options.pop3 ? ReadLine() : std::string();
    // The library, the record keys and the folders are set up before WriteOwner, which stores
    // records and builds its path from g_databaseDir.
    InitCryptoLibrary();
    InstallOwnerRecordKeys();
    ReadDefaultServer();
    ReadClientFolders();
    int result = WriteOwner(options, password, popPassword);
    if (result != 0) {
        // Settings without files would be an owner Talvo cannot read, and
        // "exists" to every later try.
        RemoveOwnerSettings(options.uin);
        std::fprintf(stderr, "talvosetup: the owner's files could not be written in %s\n", g_databaseDir);
        return result;
    }
    // Written last, so a failed run leaves the previous LastOwner in place.
    WriteRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "Owners", "LastOwner", options.uin);
    return 0;
}
