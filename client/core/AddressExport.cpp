// Export and import of the owner's user records. The user pair on disk is
// enciphered with this machine's per-owner secret and its owner record holds
// the passwords, so the export carries a fresh plain pair without them; the
// import unpacks it into a private folder that it always removes.
#define _CRT_RAND_S
#include "AddressBook.h"
#include "BCOwner.h"
#include "OwnerEventFiles.h"
#include "RecordFileOps.h"
#include "TextHelpers.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include "ZCMemoryStream.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A record's plain bytes, written back as they are.
struct BCRawRecord {
    const uint8_t* bytes = nullptr;
    int length = 0;
    void Serialize(ZCStream& stream, uint32_t mode)
    {
        if (mode == ZC_MODE_WRIT)
            stream.WriteBlock(bytes, length);
    }
};

// A new folder under the temporary folder, named by random digits.
bool MakePrivateFolder(std::string& folder)
{
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp)
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned int a = 0, b = 0;
        if (rand_s(&a) || rand_s(&b))
            return false;
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%skiv%08x%08x", temp, a, b);
        if (CreateDirectoryA(name, nullptr)) {
            folder = name;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

void RemovePrivateFolder(const std::string& folder, uint32_t uin)
{
    char base[MAX_PATH];
    snprintf(base, sizeof base, "%s\\%u", folder.c_str(), unsigned(uin));
    BCRecordDatabase::DeleteRecordFilePair(base);
    for (const char* extra : {".dat.tmp", ".idx.tmp"})
        DeleteFileA((std::string(base) + extra).c_str());
    RemoveDirectoryA(folder.c_str());
}

std::string FileBytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

// The owner record as the export holds it: no password, not kept, and no
// proxy or mailbox password in its preferences.
bool StoreStrippedOwner(BCRecordDatabase& target, ZCMemoryStream& record, int32_t key)
{
    BCOwner owner;
    // Reading an owner record fills the shared proxy texts: the current
    // owner's are kept aside and put back.
    BCConnectionSettings& connection = BCPreferences::Connection();
    char* socksPassword = connection.socksPassword;
    char* socksUserName = connection.socksUserName;
    connection.socksPassword = connection.socksUserName = nullptr;
    bool ok = false;
    try {
        owner.Serialize(record, ZC_MODE_READ);
        ReplaceString(&connection.socksPassword, nullptr);
        owner.SetPassword(nullptr);
        owner.m_savePassword = owner.m_savePasswordPrompt = 0;
        owner.m_preferences.SetPopPassword(nullptr);
        ok = target.StoreObject(1, key, &owner) != nullptr;
    } catch (const ZCException&) {
        ok = false;
    }
    ReplaceString(&connection.socksPassword, socksPassword);
    ReplaceString(&connection.socksUserName, socksUserName);
    return ok;
}

// Every folder and user record of the owner's pair into a new plain pair.
bool WritePlainPair(const std::string& base, uint32_t uin)
{
    BCRecordDatabase plain;
    plain.Setup(base.c_str(), uin, 0, 5);
    if (!plain.Open() || !g_userDatabase.BeginRead())
        return false;
    bool ok = true;
    for (BCIndexEntry* entry = g_userDatabase.GetIndex().GetFirst(); ok && entry; entry = entry->Next()) {
        if (entry->key == RECORD_KEY_END)
            break;
        if (entry->key == RECORD_KEY_FREE)
            continue;
        ZCMemoryStream record;
        if (!g_userDatabase.ReadRecord(entry, record)) {
            ok = false;
            break;
        }
        if (entry->key == int32_t(uin)) {
            ok = StoreStrippedOwner(plain, record, entry->key);
            continue;
        }
        BCRawRecord raw;
        raw.bytes = record.GetBuffer();
        raw.length = g_userDatabase.GetIndex().RecordLength(entry) - RECORD_CHECK_SIZE;
        ok = raw.length >= 2 && plain.StoreObject(1, entry->key, &raw) != nullptr;
    }
    g_userDatabase.EndRead();
    return ok;
}

void WriteBlockOf(ZCFileStream& out, const std::string& bytes)
{
    out.WriteInt(int32_t(bytes.size()));
    if (!bytes.empty())
        out.WriteBlock(bytes.data(), int(bytes.size()));
}

} // namespace

bool ExportAddressBook(const char* path)
{
    BCOwner* owner = GetAddressBookOwner();
    if (!owner || !path || !g_userDatabase.IsSetUp())
        return false;
    uint32_t uin = owner->GetUin();
    std::string folder;
    if (!MakePrivateFolder(folder))
        return false;
    std::string base = folder + "\\" + std::to_string(uin);
    bool ok = WritePlainPair(base, uin);
    if (ok) {
        try {
            ZCFileStream out;
            out.Open(path, ZC_MODE_WRIT);
            out.WriteShort(int16_t(CLIENT_RECORD_VERSION));
            out.WriteInt(int32_t(uin));
            WriteBlockOf(out, FileBytes(base + ".idx"));
            WriteBlockOf(out, FileBytes(base + ".dat"));
            out.Close();
        } catch (const ZCException&) {
            ok = false;
        }
    }
    RemovePrivateFolder(folder, uin);
    return ok;
}

bool ImportAddressBook(const char* path)
{
    std::string bytes = path ? FileBytes(path) : std::string();
    // Every length is checked against the file before anything is written.
    size_t at = 6;
    auto block = [&](std::string& out) {
        if (at + 4 > bytes.size())
            return false;
        uint32_t length;
        memcpy(&length, bytes.data() + at, 4);
        at += 4;
        if (length > bytes.size() - at)
            return false;
        out = bytes.substr(at, length);
        at += length;
        return true;
    };
    std::string index, data;
    if (bytes.size() < 6 || !block(index) || !block(data) || at != bytes.size())
        return false;
    uint32_t uin;
    memcpy(&uin, bytes.data() + 2, 4);
    std::string folder;
    if (!MakePrivateFolder(folder))
        return false;
    std::string base = folder + "\\" + std::to_string(uin);
    bool ok = (index.empty() || WriteNewRecordFile(base + ".idx", index.data(), int(index.size())))
              && (data.empty() || WriteNewRecordFile(base + ".dat", data.data(), int(data.size())));
    if (ok) {
        BCRecordDatabase pair;
        pair.Setup(base.c_str(), uin, 0, 5);
        ok = pair.Open() && pair.GetIndex().HasKey(int32_t(uin)) && pair.BeginRead();
        for (BCIndexEntry* entry = ok ? pair.GetIndex().GetFirst() : nullptr; entry; entry = entry->Next()) {
            if (entry->key == RECORD_KEY_END)
                break;
            // Folders, the owner and the index's own keys are not imported.
            if (entry->key == RECORD_KEY_FREE || entry->key == int32_t(uin) || entry->key < 1)
                continue;
            auto* user = new BCContact;
            if (!pair.ReadObject(entry, user)) {
                delete user;
                break;
            }
            AddUnknownUser(user);
        }
        pair.EndRead();
        pair.Close();
    }
    RemovePrivateFolder(folder, uin);
    return ok;
}
