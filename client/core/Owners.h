// The owners (local accounts) found under the registry key "Owners": the
// list, the current owner, loading and switching, registering a new one,
// removing one, its password and the preference groups it saves.
#pragma once
#include <cstdint>

class BCContact;
class BCOwner;
class BCRecordDatabase;

// Fills g_owners from the key path; the owner to sign in, or null.
BCOwner* LoadOwnerList(const char* keyPath);
void SaveLastOwner();
void SaveOwnerName(BCOwner* owner);
BCOwner* FindOwnerByUin(uint32_t uin);
bool HasCurrentOwner();
// True when no owner key exists under "Owners".
bool HasNoOwners();
// The owner's record file pair "%s\%d"; 1 on success.
int OpenOwnerDatabase(BCRecordDatabase& database, const char* directory, BCOwner* owner, int loadContacts);
void LoadContactsFromDatabase(BCRecordDatabase& database, BCOwner* owner, int toContactList);
// Writes the owner's record into g_userDatabase (replacing the old one).
bool SaveOwnerRecord(BCOwner* owner);

void LoadOwner(uint32_t uin, int minimise, const char* fileArgument);
void ReloadOwner(BCContact* user);
void SwitchToOwner(uint32_t uin);
void ChooseOwnerDialog();
void RegisterNewOwner(int wizardArgument, int saveCurrent);
void CompleteOwnerRegistration();
void RemoveOwner(uint32_t uin);
void DeleteOwnerData(uint32_t uin);
int CheckOwnerPassword(uint32_t uin, const char* text, int onlyWhenHigh);
void SelectOwnerByMenu(unsigned command);

void SaveOwnerPrefsGroup(int group);
void ApplyOwnerDisplayPrefs(int applyNow);
// Empties the contact state of the current owner (lists, users, windows,
// requests, the address book and the record file).
void ClearContactState();

// Owner subkeys outside this range are not owners.
constexpr uint32_t FIRST_OWNER_UIN = 1001;
constexpr uint32_t LAST_OWNER_UIN = 2147483646;
