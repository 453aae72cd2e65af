// Writes a contact into an owner's enciphered record file.
#include "OwnerContacts.h"
#include "BCContact.h"
#include "BCRecordDatabase.h"
#include "CryptoLibrary.h"
#include "RecordKeys.h"

// Installs the crypto library and the record keys before it opens the owner's database, then
// stores one contact there, nicknamed after its number, such as "Contact 1999".
bool StoreOwnerContact(const std::string& dataFolder, uint32_t owner, uint32_t uin)
{
    InitCryptoLibrary();
    InstallOwnerRecordKeys();
    std::string base = dataFolder + "\\" + std::to_string(owner);
    std::string nick = "Contact " + std::to_string(uin);
    BCRecordDatabase database;
    database.Setup(base.c_str(), owner, 1, 5);
    BCContact contact(2, uin, nick.c_str(), nullptr, nullptr, nullptr, 0);
    // A failed open skips the store.
    bool stored = database.Open() && database.StoreObject(1, int32_t(uin), &contact);
    database.Close();
    return stored;
}
