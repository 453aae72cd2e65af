// Enumerating, loading, switching, registering and removing owners.
#include "Owners.h"
#include "AddressBook.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCRecordDatabase.h"
#include "ClientGlobals.h"
#include "Contacts.h"
#include "Dispatch.h"
#include "BCEvent.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "Environment.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "PeriodicWork.h"
#include "Registry.h"
#include "RecordKeys.h"
#include "SessionWindows.h"
#include "SignIn.h"
#include "ClientStartup.h"
#include "ClientMessages.h"
#include "WindowSeam.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Finds the owners in the registry, makes one of them current, and switches, registers or removes
// them. LoadOwner is the main path: it retires the current owner, empties the shared contact
// state, opens the new owner's files and goes online. Registering takes two steps:
// RegisterNewOwner installs an owner with UIN 0 and opens the wizard, and
// CompleteOwnerRegistration lists that owner or goes back to g_previousOwnerUin. An owner in
// g_owners stays there when g_owner moves on; one that is not listed hangs on g_owner alone and
// must be deleted before the pointer changes.
constexpr const char* OWNERS_KEY = "Owners";

std::string OwnersPath() { return std::string(CLIENT_REGISTRY_KEY) + OWNERS_KEY; }

// A subkey name that is an owner: decimal digits only, in range.
bool ParseOwnerUin(const char* name, uint32_t* uin)
{
    // The highest 32-bit number, 4294967295, has 10 digits, so a longer name cannot be a UIN.
    if (!*name || std::strlen(name) > 10)
        return false;
    // strtoull alone would take signs and leading blanks, and would read "12ab" as 12.
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    unsigned long long value = std::strtoull(name, nullptr, 10);
    if (value < FIRST_OWNER_UIN || value > LAST_OWNER_UIN)
        return false;
    *uin = uint32_t(value);
    return true;
}

// Compares pointers, not UINs; -1 for g_owner means that no list holds it and it has to be deleted
// by whoever replaces it.
int IndexOfOwner(const BCOwner* owner)
{
    for (int i = 0; i < g_owners.GetCount(); ++i)
        if (g_owners[i] == owner)
            return i;
    return -1;
}

void SetCurrentOwner(BCOwner* owner)
{
    g_owner = owner;
    // The address book must follow each change of g_owner, so the pointer is set through here.
    SetAddressBookOwner(owner);
}

// The owner's windows and events go before another takes its place.
void RetireCurrentOwner(bool keepServer, std::string* host, int32_t* port)
{
    // Saved first, while the windows and preferences still hold their values: group 19 writes the
    // floating windows, 16 the tips and 20 the state flags.
    SaveOwnerPrefsGroup(19);
    SaveOwnerPrefsGroup(17);
    SaveOwnerPrefsGroup(16);
    SaveOwnerPrefsGroup(20);
    // The queued events are deleted here, but the pending list only drops its pointers.
    g_queuedEvents.DeleteAllObjects<BCEvent>();
    g_pendingEvents.RemoveAll();
    CloseUserWindowsAndSave(g_owner, 1);
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        CloseUserWindowsAndSave(static_cast<BCContact*>(g_contacts[i]), 1);
    if (keepServer) {
        // Copied into the caller's strings before Reset below, so the address does not depend on
        // the old owner's server entry.
        if (BCServerEntry* server = g_owner->m_preferences.GetCurrentServer()) {
            *host = server->m_host ? server->m_host : "";
            *port = server->m_port;
        }
    }
    g_owner->Reset(1);
    CloseAllChats();
    CloseAllFileSessions();
}

void OpenTipsWhenAsked()
{
    if (g_owner && g_owner->m_preferences.m_tipStartup)
        OpenTipsDialog();
}

} // namespace

BCOwner* LoadOwnerList(const char* keyPath)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    char name[64];
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExA overwrites the length with that of the name found, so it is set again on
        // each turn.
        DWORD length = sizeof name;
        LONG result = ::RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A name too long for the buffer cannot be an owner's; the next index is tried instead of
        // ending the list.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        uint32_t uin = 0;
        // Names that differ only in leading zeros give the same UIN, and the list may already be
        // filled, so a known UIN is not added twice.
        if (_stricmp(name, "LastOwner") != 0 && ParseOwnerUin(name, &uin) && !FindOwnerByUin(uin))
            g_owners.Add(new BCOwner(uin));
    }
    DWORD last = 0;
    bool hasLast = ReadRegDwordValue(key, "LastOwner", &last) != 0;
    ::RegCloseKey(key);
    if (g_owners.GetCount() == 0)
        return nullptr;
    for (int i = 0; i < g_owners.GetCount(); ++i) {
        auto* owner = static_cast<BCOwner*>(g_owners[i]);
        char sub[32];
        std::snprintf(sub, sizeof sub, "\\%u", owner->GetUin());
        char display[261] = "";
        // A missing or empty name is replaced by the UIN's digits.
        if (!ReadRegString(HKEY_CURRENT_USER, keyPath, sub, "Name", display, sizeof display) || !display[0])
            std::snprintf(display, sizeof display, "%u", owner->GetUin());
        owner->SetNick(display);
        owner->UpdateDisplayName();
    }
    // LastOwner may name an owner who is no longer listed; then the first one is taken.
    BCOwner* chosen = hasLast ? FindOwnerByUin(last) : nullptr;
    return chosen ? chosen : static_cast<BCOwner*>(g_owners[0]);
}

// A key that cannot be opened counts as no owners. Subkeys are counted without looking at their
// names, unlike in LoadOwnerList.
bool HasNoOwners()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, OwnersPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    DWORD subkeys = 0;
    ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    ::RegCloseKey(key);
    return subkeys == 0;
}

void SaveLastOwner()
{
    // An owner still being registered has UIN 0 and must not become the last owner.
    if (g_owner && g_owner->GetUin())
        WriteRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, OWNERS_KEY, "LastOwner", g_owner->GetUin());
}

void SaveOwnerName(BCOwner* owner)
{
    // The name goes under g_ownerKey, not under a key made from this owner's UIN, so SetOwnerKey
    // must have been called for the same owner before.
    if (owner && owner->GetUin())
        WriteRegString(HKEY_CURRENT_USER, g_ownerKey, "", "Name", owner->GetDisplayName());
}

BCOwner* FindOwnerByUin(uint32_t uin)
{
    for (int i = 0; i < g_owners.GetCount(); ++i) {
        auto* owner = static_cast<BCOwner*>(g_owners[i]);
        if (owner->GetUin() == uin)
            return owner;
    }
    return nullptr;
}

bool HasCurrentOwner() { return g_owner != nullptr; }

int OpenOwnerDatabase(BCRecordDatabase& database, const char* directory, BCOwner* owner, int loadContacts)
{
    char base[300];
    std::snprintf(base, sizeof base, "%s\\%u", directory, owner->GetUin());
    database.Setup(base, owner->GetUin(), 1, 5);
    if (!database.Open())
        return 0;
    // The owner's own record lies in the same file as the contacts, under the owner's UIN as key.
    BCIndexEntry* entry = database.GetIndex().FirstOfKey(int32_t(owner->GetUin()));
    bool read = false;
    if (entry && database.BeginRead()) {
        read = database.ReadObject(entry, owner);
        database.EndRead();
    }
    if (!read) {
        // A failed read may have filled part of the owner, so it is reset before 0 is returned.
        owner->Reset(1);
        return 0;
    }
    // With loadContacts nonzero and a level above 20 the contacts stay unread, and the result is
    // still 1; ChooseOwnerDialog loads them after its prompt. With loadContacts 0 they are read at
    // any level.
    if (!(loadContacts && owner->m_preferences.m_securityLevel > 20))
        LoadContactsFromDatabase(database, owner, 1);
    return 1;
}

void LoadContactsFromDatabase(BCRecordDatabase& database, BCOwner* owner, int toContactList)
{
    if (!database.BeginRead())
        return;
    for (BCIndexEntry* entry = database.GetIndex().GetFirst(); entry; entry = entry->Next()) {
        // Left over are the contacts: keys from 0 to LAST_OWNER_UIN without the owner's. The sign
        // is tested apart, because the cast would turn a negative key into a large number.
        if (entry->key == RECORD_KEY_END || entry->key == RECORD_KEY_FREE || uint32_t(entry->key) == owner->GetUin()
            || entry->key < 0 || uint32_t(entry->key) > LAST_OWNER_UIN)
            continue;
        auto* contact = new BCContact;
        // The first contact that cannot be read ends the loading; those before it stay.
        if (!database.ReadObject(entry, contact)) {
            delete contact;
            break;
        }
        if (toContactList)
            InsertContact(contact, 0, 0);
        else
            AddUnknownUser(contact);
    }
    database.EndRead();
}

bool SaveOwnerRecord(BCOwner* owner)
{
    if (!owner || !owner->GetUin() || !g_userDatabase.IsSetUp())
        return false;
    // An owner has one record: it is rewritten when the index knows the UIN and stored as new
    // otherwise.
    BCIndexEntry* entry = g_userDatabase.GetIndex().FirstOfKey(int32_t(owner->GetUin()));
    BCIndexEntry* written = entry ? g_userDatabase.RewriteObject(entry, int32_t(owner->GetUin()), owner)
                                  : g_userDatabase.StoreObject(1, int32_t(owner->GetUin()), owner);
    return written != nullptr;
}

// Contacts are deleted here, so what still needs them has to run earlier: RetireCurrentOwner
// closes their windows, RemoveOwner declines their requests. g_owner and g_owners are left alone.
void ClearContactState()
{
    CoreWindows().RebuildLists();
    g_contacts.DeleteAllObjects<BCContact>();
    g_transientUsers.DeleteAllObjects<BCContact>();
    g_floatingWindows.ForgetAll();
    g_pendingRequests.ForgetAll();
    ClearSessionWindowRecords();
    ClearAddressBook();
    g_windowKindIds.RemoveAll();
    g_userDatabase.Close();
}

void LoadOwner(uint32_t uin, int minimise, const char* fileArgument)
{
    if (g_owner) {
        std::string host;
        int32_t port = 0;
        // Nothing is kept of the server here; the host and port only fill the parameters.
        RetireCurrentOwner(false, &host, &port);
    }
    GoOffline(1, 1);
    ClearContactState();
    // Kept for the fallback below.
    uint32_t previous = g_previousOwnerUin;
    // A UIN that is not listed leaves the current owner in place, who is then loaded again.
    if (BCOwner* owner = FindOwnerByUin(uin))
        SetCurrentOwner(owner);
    if (!g_owner)
        return;
    SetOwnerKey(g_owner->GetUin());
    if (!OpenOwnerDatabase(g_userDatabase, g_databaseDir, g_owner, 1)) {
        // Nothing is deleted: files that cannot be read now may be read
        // another time. The owner is left out of this run.
        BCOwner* failed = g_owner;
        // Taken off the list before the fallback is chosen, so that the search below cannot return
        // the failed owner.
        g_owners.RemoveAt(IndexOfOwner(failed));
        ClearContactState();
        char text[200];
        // Written before the owner is deleted, as it needs the UIN.
        std::snprintf(text, sizeof text, "The files of the owner %u could not be read. That owner is left out.",
                      failed->GetUin());
        delete failed;
        SetCurrentOwner(FindOwnerByUin(previous) ? FindOwnerByUin(previous) : static_cast<BCOwner*>(g_owners.GetAt(0)));
        CoreWindows().ShowMessage(text);
        // RegisterNewOwner notes the owner just set as the previous one, so giving up the wizard
        // leads back there.
        RegisterNewOwner(0, 0);
        return;
    }
    g_previousOwnerUin = uin;
    g_owner->OpenDatabases();
    g_owner->UpdateDisplayName();
    SetOwnerKey(g_owner->GetUin());
    g_owner->LoadStateFlags();
    g_owner->m_preferences.Load();
    CoreWindows().ShowMainWindow(minimise);
    CoreWindows().AddContact(g_owner);
    g_mailCheckState = 1;
    g_mailSeen = false;
    CoreWindows().SelectGroupCell(g_owner->m_preferences.m_showOnlineList ? 2 : 1);
    // Above 20 the loading stops halfway: the contacts are unread, the title is masked and the
    // client stays offline. Level 20 goes straight on, level 21 waits until ChooseOwnerDialog has
    // run the remaining steps.
    if (g_owner->m_preferences.m_securityLevel > 20) {
        CoreWindows().SetTitle("XXXXXX");
        g_autoConnectBlocked = true;
        if (CWnd* main = CoreWindows().MainWindow())
            ::PostMessageA(GetWindowHandle(main), BC_MSG_CHOOSE_OWNER, 0, 0);
        return;
    }
    RestoreFloatingWindows();
    GoOnline(CoreWindows().MainWindow(), 1, 0);
    if (fileArgument && *fileArgument)
        ImportUserFile(fileArgument, 0);
    OpenTipsWhenAsked();
    CoreWindows().SetTitle(g_owner->GetDisplayName());
}

void ReloadOwner(BCContact* user)
{
    if (user)
        LoadOwner(user->GetUin(), 0, nullptr);
}

void SwitchToOwner(uint32_t uin)
{
    // The current owner stays in g_owners; only the pointer goes.
    if (g_owner && IndexOfOwner(g_owner) < 0)
        delete g_owner;
    // With g_owner null LoadOwner skips RetireCurrentOwner, so nothing of the old owner is saved
    // on this path. If the UIN is not listed, no owner is current afterwards.
    SetCurrentOwner(nullptr);
    LoadOwner(uin, 0, nullptr);
    g_passwordJustEntered = true;
}

void ChooseOwnerDialog()
{
    if (!g_owner)
        return;
    BCPasswordPrompt prompt;
    prompt.userName = g_owner->GetDisplayName();
    prompt.captionId = 61506;
    prompt.promptId = 61507;
    prompt.showSaveBox = 0;
    prompt.ownerPicker = 1;
    prompt.chosenUin = g_owner->GetUin();
    // The count must go back down on every way out, so nothing may return between the two calls.
    CoreWindows().CountModal(1);
    int ok = CoreWindows().RunPasswordPrompt(prompt);
    CoreWindows().CountModal(-1);
    // The same owner's files are already open from LoadOwner, so only the steps held back there
    // are made up. Another choice needs the full load, and any other result ends the session and
    // closes the main window.
    if (ok == 1 && prompt.chosenUin == g_owner->GetUin()) {
        CoreWindows().SetTitle(g_owner->GetDisplayName());
        LoadContactsFromDatabase(g_userDatabase, g_owner, 1);
        RestoreFloatingWindows();
        GoOnline(CoreWindows().MainWindow(), 1, 0);
        OpenTipsWhenAsked();
    } else if (ok == 1)
        LoadOwner(prompt.chosenUin, 0, nullptr);
    else if (CoreWindows().MainWindow()) {
        CloseOwnerSession();
        CoreWindows().CloseMainWindow();
    }
}

void RegisterNewOwner(int, int saveCurrent)
{
    // Read before g_owner is replaced; CompleteOwnerRegistration returns to this owner when the
    // registration fails.
    g_previousOwnerUin = g_owner ? g_owner->GetUin() : 0;
    std::string host;
    int32_t port = 0;
    bool kept = false;
    if (g_owner && saveCurrent) {
        // Keeps the current server, so the new owner registers where the old one was connected;
        // without one the default server is used.
        RetireCurrentOwner(true, &host, &port);
        kept = !host.empty();
    }
    GoOffline(1, 1);
    CoreWindows().RebuildLists();
    ClearContactState();
    // A listed owner stays in g_owners and can be loaded again.
    if (g_owner && IndexOfOwner(g_owner) < 0)
        delete g_owner;
    // UIN 0 marks an owner not yet registered; the save functions skip it.
    auto* owner = new BCOwner(0);
    // Leaves exactly one server, which is why the current index below can be 0.
    owner->m_preferences.m_servers.DeleteAll();
    owner->m_preferences.m_servers.Add(kept ? new BCServerEntry(host.c_str(), port, -1)
                                            : new BCServerEntry(g_defaultServerHost, g_defaultServerPort, -1));
    owner->m_preferences.m_currentServer = 0;
    SetCurrentOwner(owner);
    SetOwnerKey(0);
    CoreWindows().SetTitle("");
    OpenRegistrationWizard();
}

void CompleteOwnerRegistration()
{
    if (!g_owner)
        return;
    if (g_owner->m_registrationState == 3 && g_owner->GetUin()) {
        // Must come before the owner is added below, as it applies only to the first one.
        if (g_owners.GetCount() == 0)
            SetAutoStart(BCPreferences::Connection().startup != 0);
        g_mailCheckState = 1;
        g_mailSeen = false;
        g_owner->OpenDatabases();
        char base[300];
        std::snprintf(base, sizeof base, "%s\\%u", g_databaseDir, g_owner->GetUin());
        // Set up here rather than by OpenOwnerDatabase, which would try to read the owner's record
        // and reset the owner if there is none.
        g_userDatabase.Setup(base, g_owner->GetUin(), 1, 5);
        g_userDatabase.Open();
        g_owner->UpdateDisplayName();
        // The key was that of UIN 0 during registration; it has to name the new owner before the
        // saves below.
        SetOwnerKey(g_owner->GetUin());
        SaveOwnerPrefsGroup(13);
        SaveOwnerPrefsGroup(17);
        SaveOwnerPrefsGroup(14);
        SaveOwnerPrefsGroup(12);
        if (IndexOfOwner(g_owner) < 0)
            g_owners.Add(g_owner);
        // Called directly because group 14 above does nothing while the wizard is still in the
        // owner's window list.
        SaveOwnerName(g_owner);
        CoreWindows().SetTitle(g_owner->GetDisplayName());
        CoreWindows().AddContact(g_owner);
        CoreWindows().SelectGroupCell(g_owner->m_preferences.m_showOnlineList ? 2 : 1);
        CoreWindows().ShowMainWindow(0);
        // Drops the session and connects again; the post-login requests and the information window
        // below are left out on this path.
        if (g_updateRequired) {
            GoOffline(1, 1);
            GoOnline(CoreWindows().MainWindow(), 0, 0);
            return;
        }
        if (IsLoggedIn())
            SendPostLoginRequests();
        if (g_mustChangePassword) {
            if (CWnd* main = CoreWindows().MainWindow())
                ::PostMessageA(GetWindowHandle(main), BC_MSG_REGISTRATION_COMPLETE, 0, 0);
        } else
            OpenUserInfo(g_owner, 1);
        return;
    }
    // Registration failed or was given up: the unlisted owner is deleted and the previous one
    // loaded. With none to go back to, the main window closes.
    if (IndexOfOwner(g_owner) < 0)
        delete g_owner;
    SetCurrentOwner(nullptr);
    if (g_previousOwnerUin && FindOwnerByUin(g_previousOwnerUin))
        LoadOwner(g_previousOwnerUin, 0, nullptr);
    else
        CoreWindows().CloseMainWindow();
}

void RemoveOwner(uint32_t uin)
{
    BCOwner* owner = FindOwnerByUin(uin);
    if (!owner)
        return;
    // Off the list first, so that the choice of the next owner below cannot fall on this one.
    g_owners.RemoveAt(IndexOfOwner(owner));
    if (owner != g_owner) {
        DeleteOwnerData(uin);
        delete owner;
        return;
    }
    g_queuedEvents.DeleteAllObjects<BCEvent>();
    g_pendingEvents.RemoveAll();
    // Has to run while the contacts exist, because ClearContactState deletes them.
    for (int i = 0; i < g_contacts.GetCount(); ++i)
        DeclinePendingRequests(static_cast<BCContact*>(g_contacts[i]));
    DeclinePendingRequests(owner);
    CloseAllChats();
    CloseAllFileSessions();
    GoOffline(1, 1);
    ClearContactState();
    delete owner;
    SetCurrentOwner(nullptr);
    // Comes after ClearContactState has closed g_userDatabase, whose files are deleted here.
    DeleteOwnerData(uin);
    if (g_owners.GetCount() > 0)
        LoadOwner(static_cast<BCOwner*>(g_owners[0])->GetUin(), 0, nullptr);
    else {
        SetOwnerKey(0);
        // g_owner is null by now, so there is nothing to save or go back to, whatever the second
        // argument says.
        RegisterNewOwner(0, 1);
    }
}

namespace {

// The card WriteUserCardFile made under the owner's display name, when
// its "UIN=" line names this owner (another owner may share the name).
void DeleteNamedUserCard(uint32_t uin, const char* folder)
{
    char name[261] = "";
    char sub[32];
    std::snprintf(sub, sizeof sub, "\\%u", uin);
    std::string owners = OwnersPath();
    // The name becomes part of a path below, so one with separators, wildcards or ".." is refused;
    // it could lead out of the folder or name no file.
    if (!ReadRegString(HKEY_CURRENT_USER, owners.c_str(), sub, "Name", name, sizeof name) || !name[0]
        || std::strpbrk(name, "\\/:*?\"<>|") || std::strstr(name, ".."))
        return;
    char path[600];
    std::snprintf(path, sizeof path, "%s\\%s.uin", folder, name);
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    char text[4096];
    size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    char line[32];
    // The line ends on both sides keep UIN 123 from matching 1234. The file is read as binary, so
    // the line must be closed by a bare line feed.
    std::snprintf(line, sizeof line, "\nUIN=%u\n", uin);
    if (std::strstr(text, line))
        ::DeleteFileA(path);
}

} // namespace

void DeleteOwnerData(uint32_t uin)
{
    char folder[260];
    // The card is looked up by the name stored in the registry, so this must come before the tree
    // is deleted.
    bool hasUinDir = ReadUinDir(folder, sizeof folder) != nullptr;
    if (hasUinDir)
        DeleteNamedUserCard(uin, folder);
    char path[300];
    std::snprintf(path, sizeof path, "%s%s\\%u", CLIENT_REGISTRY_KEY, OWNERS_KEY, uin);
    DeleteRegTree(HKEY_CURRENT_USER, path);
    // The empty suffix is the owner and contact file; the others are those set up by
    // OpenOwnerEventFiles.
    static const char* const suffixes[] = {"", "msg", "snd", "ign"};
    for (const char* suffix : suffixes) {
        std::snprintf(path, sizeof path, "%s\\%u%s", g_databaseDir, uin, suffix);
        BCRecordDatabase::DeleteRecordFilePair(path);
    }
    std::snprintf(path, sizeof path, "%s\\%uph.idx", g_databaseDir, uin);
    ::DeleteFileA(path);
    if (hasUinDir) {
        std::snprintf(path, sizeof path, "%s\\%u.uin", folder, uin);
        ::DeleteFileA(path);
    }
}

int CheckOwnerPassword(uint32_t uin, const char* text, int onlyWhenHigh)
{
    const char* typed = text ? text : "";
    // The current owner is checked against memory, and onlyWhenHigh is not looked at. A null
    // counts as empty on both sides.
    if (g_owner && g_owner->GetUin() == uin)
        return std::strcmp(typed, g_owner->m_password ? g_owner->m_password : "") == 0;
    if (!FindOwnerByUin(uin))
        return 0;
    BCRecordDatabase database;
    // Read into a temporary owner, so neither g_owner nor the listed objects change.
    BCOwner record(uin);
    char base[300];
    std::snprintf(base, sizeof base, "%s\\%u", g_databaseDir, uin);
    database.Setup(base, uin, 1, 5);
    bool read = false;
    if (database.Open()) {
        BCIndexEntry* entry = database.GetIndex().FirstOfKey(int32_t(uin));
        if (entry && database.BeginRead()) {
            read = database.ReadObject(entry, &record);
            database.EndRead();
        }
    }
    database.Close();
    if (!read)
        return 0;
    // With onlyWhenHigh, level 20 returns 1 without comparing the text, while level 30 goes on to
    // the comparison.
    if (onlyWhenHigh && record.m_preferences.m_securityLevel < 30)
        return 1;
    return std::strcmp(typed, record.m_password ? record.m_password : "") == 0;
}

void SelectOwnerByMenu(unsigned command)
{
    // Menu commands count from 33279 in the order of g_owners, so 33281 is the owner at index 2.
    auto* owner = static_cast<BCOwner*>(g_owners.GetAt(int(command) - 33279));
    if (!owner || owner == g_owner)
        return;
    OpenOwnerMenuCommand(owner, "Confirm Change User (UIN)", "Bestow ownership upon %s ? ", 2015);
}

void SaveOwnerPrefsGroup(int group)
{
    // Nothing is written for UIN 0, so a registration that is given up leaves no saved
    // preferences.
    if (!g_owner || !g_owner->GetUin())
        return;
    BCPreferences& prefs = g_owner->m_preferences;
    switch (group) {
    case 12:
        prefs.SaveServers();
        break;
    case 13:
        prefs.Save();
        SaveOwnerRecord(g_owner);
        break;
    case 14:
        // While the wizard is open the owner's data is unfinished, so neither the name, the record
        // nor the card is written.
        if (g_owner->m_windows.ContainsKey(KIND_REGISTRATION_WIZARD))
            break;
        g_owner->UpdateDisplayName();
        SaveOwnerName(g_owner);
        SaveOwnerRecord(g_owner);
        WriteUserCardFile();
        break;
    case 16:
        prefs.SaveTips();
        break;
    case 18:
        prefs.SaveSearchWizard();
        break;
    case 19:
        SaveFloatingWindows();
        break;
    case 20:
        g_owner->SaveStateFlags();
        break;
    case 21:
        prefs.SaveAllOptions();
        break;
    default:
        break;
    }
}

void ApplyOwnerDisplayPrefs(int applyNow)
{
    if (applyNow && g_owner && CoreWindows().MainWindow()) {
        CoreWindows().SelectGroupCell(g_owner->m_preferences.m_showOnlineList ? 2 : 1);
        SaveOwnerPrefsGroup(13);
    }
    // The preferences window closes whether or not the changes were applied.
    if (g_owner)
        g_owner->m_windows.CloseByKey(KIND_OWNER_PREFS);
}
