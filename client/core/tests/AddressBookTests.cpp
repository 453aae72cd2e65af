// The address book's data: folder ids, the root folder, the tree and its
// file (also damaged), and the export and import of the owner's records.
#include "AddressBook.h"
#include "BCOwner.h"
#include "OwnerEventFiles.h"
#include "RecordHex.h"
#include "RecordKeys.h"
#include "RecordTestSupport.h"
#include "Registry.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>

namespace {

// The import's private folders: "kiv" and 16 hex digits. Other tests make
// folders of their own in the same temp folder meanwhile.
bool IsImportFolderName(const char* name)
{
    // 19 is the three letters and the 16 digits; the loop can then run to the terminator without
    // counting.
    if (strncmp(name, "kiv", 3) != 0 || strlen(name) != 19)
        return false;
    for (const char* c = name + 3; *c; ++c)
        if (!isxdigit(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

std::set<std::string> TempFolders()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    // The pattern also finds files and the folders of other tests, so each hit is checked for the
    // directory flag and the exact name form.
    HANDLE h = FindFirstFileA((std::string(temp) + "kiv*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsImportFolderName(found.cFileName))
                names.insert(found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    return names;
}

// Bytes saved as a single-object file as they are.
struct BCRawHex {
    std::string bytes;
    void Serialize(ZCStream& stream, uint32_t mode)
    {
        // The bytes go out with no count or version of their own, so a test decides exactly what
        // the reader meets. Other modes do nothing.
        if (mode == ZC_MODE_WRIT)
            stream.WriteBlock(bytes.data(), int(bytes.size()));
    }
};

class AddressBookData : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallOwnerRecordKeys();
        snprintf(g_databaseDir, sizeof g_databaseDir, "%s", (m_dir / "").c_str());
        g_databaseDir[strlen(g_databaseDir) - 1] = '\0';
        m_owner = new BCOwner(5150);
        m_owner->SetNick("Ann");
        // The three passwords differ, so the export test can search for each and name the one that
        // leaked.
        m_owner->SetPassword("OwnerSecret77");
        m_owner->m_savePassword = 1;
        m_owner->m_preferences.SetPopPassword("MailSecret88");
        BCPreferences::SetSocksPassword("ProxySecret99");
        SetAddressBookOwner(m_owner);
        g_userDatabase.Setup((m_dir / "5150").c_str(), 5150, 1, 5);
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(g_userDatabase.Open());
        ASSERT_NE(g_userDatabase.StoreObject(1, 5150, m_owner), nullptr);
    }
    void TearDown() override
    {
        // The globals let go of the book and the owner first; m_owner is deleted last, when
        // SetAddressBookOwner no longer points to it.
        ClearAddressBook();
        SetAddressBookOwner(nullptr);
        SetKnownUserLookup(nullptr);
        g_userDatabase.DeleteFiles();
        g_userDatabase.Close();
        BCPreferences::SetSocksPassword(nullptr);
        delete m_owner;
    }
    void StoreUser(uint32_t uin, const char* nick)
    {
        // The record lives for this call alone; what the tests use later is the stored form, under
        // the uin as key.
        BCContact user(2, uin, nick, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(g_userDatabase.StoreObject(1, int32_t(uin), &user), nullptr);
    }

    ScratchDir m_dir{"addressbook"};
    BCOwner* m_owner = nullptr;
};

} // namespace

TEST_F(AddressBookData, FolderIdsFillTheFirstGap)
{
    // Ids count upwards from -10000. With -10000 and -9998 taken, the next one is -9999, the gap,
    // and not -9997.
    EXPECT_EQ(NewAddressFolderId(), -10000);
    BCGroup* first = NewAddressFolder();
    EXPECT_EQ(first->GetId(), -10000);
    EXPECT_STREQ(first->GetName(), "New Folder");
    g_addressFolders.Add(new BCGroup(-9998, "later"));
    EXPECT_EQ(NewAddressFolderId(), -9999);
    // Making the folder is enough to store it; the test calls no save.
    EXPECT_TRUE(g_userDatabase.GetIndex().HasKey(-10000)) << "stored as a user record";
}

TEST_F(AddressBookData, AnOwnerWithoutARootFolderGetsOneAndUsersWithoutNodesGoToTheTop)
{
    BCPtrArray contacts;
    // Only the listed contact may get a node at the top; the temporary one is in the same array to
    // show that it is passed over.
    BCContact listed(2, 700, "Listed", nullptr, nullptr, nullptr, 0), temporary(LIST_STATE_TEMPORARY, 701);
    contacts.Add(&listed);
    contacts.Add(&temporary);
    PrepareAddressBook(&contacts);
    ASSERT_NE(g_rootFolder, nullptr);
    EXPECT_EQ(g_rootFolder->GetId(), ROOT_FOLDER_ID);
    EXPECT_STREQ(g_rootFolder->GetName(), "Ann's Address Book");
    EXPECT_TRUE(g_userDatabase.GetIndex().HasKey(ROOT_FOLDER_ID));
    ASSERT_NE(g_addressRoot.m_firstChild, nullptr);
    EXPECT_EQ(g_addressRoot.m_firstChild->m_item, &listed);
    EXPECT_EQ(FindNodeByItem(&g_addressRoot, &temporary), nullptr);
    // Emptied so that the second PrepareAddressBook runs with no contacts and has just the stored
    // records to work from.
    contacts.RemoveAll();
    SaveAndClearAddressBook();

    // Read again: the stored root folder is found, no second one is made.
    PrepareAddressBook(&contacts);
    int roots = 0;
    // Each comparison adds 0 or 1, so a second root folder would make the sum 2.
    for (int i = 0; i < g_addressFolders.GetCount(); ++i)
        roots += static_cast<BCGroup*>(g_addressFolders.GetAt(i))->GetId() == ROOT_FOLDER_ID;
    EXPECT_EQ(roots, 1);
}

TEST_F(AddressBookData, TheTreeFileKeepsTheShapeAndLosesDeletedUsers)
{
    auto* folder = new BCGroup(-10000, "Work");
    g_addressFolders.Add(folder);
    BCContact a(2, 11, "a", nullptr, nullptr, nullptr, 0), b(2, 12, "b", nullptr, nullptr, nullptr, 0);
    BCAddressNode* folderNode = AddAddressNode(&g_addressRoot, folder, 0, nullptr);
    BCAddressNode* first = AddAddressNode(folderNode, &a, 0, nullptr);
    // Passing the first node puts b behind a, which the order of 0b and 0c in the bytes below
    // confirms.
    AddAddressNode(folderNode, &b, 0, first);
    SaveAddressBook();
    ZCMemoryStream s;
    g_addressRoot.Serialize(s, ZC_MODE_WRIT);
    // Nodes are written parent first, numbers low byte first. The last two bytes of a node count
    // its children, which follow at once: the root has 1, the folder 2, a and b none. f0d8ffff is
    // -10000, the folder's id; 0b and 0c are the uins 11 and 12.
    EXPECT_EQ(Hex(s), "7a00"
                      "00000000"
                      "00000000"
                      "0100"
                      "7a00"
                      "f0d8ffff"
                      "00000000"
                      "0200"
                      "7a00"
                      "0b000000"
                      "00000000"
                      "0000"
                      "7a00"
                      "0c000000"
                      "00000000"
                      "0000");

    // b has gone since: its node is dropped, a keeps its place.
    ClearAddressTree(&g_addressRoot);
    // From here the nodes come from the file with ids alone; they get their items back when the
    // tree is built.
    ASSERT_TRUE(LoadAddressTree());
    BCPtrArray users;
    users.Add(&a);
    // Building ties the loaded nodes to the folder and to a. Nothing matches id 12, so pruning
    // drops that node. The second build must leave the result as it is: one folder with one child.
    BuildAddressTree(&users);
    PruneAddressTree(&g_addressRoot);
    BuildAddressTree(&users);
    BCAddressNode* work = FindNodeById(&g_addressRoot, -10000);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->m_item, folder);
    ASSERT_NE(work->m_firstChild, nullptr);
    EXPECT_EQ(work->m_firstChild->m_item, &a);
    // No sibling after a: the dropped node has left no empty place in the chain.
    EXPECT_EQ(work->m_firstChild->m_next, nullptr);
    // a is a local record, so the array is emptied before both go out of scope.
    users.RemoveAll();
}

TEST_F(AddressBookData, DamagedTreeFilesGiveAnEmptyTree)
{
    // The same file that SaveAddressBook writes and LoadAddressTree reads, named after the owner's
    // number.
    std::string path = m_dir / "5150ph.idx";
    BCRecordDatabase files;
    // The first case announces ffff, 65535 children, and holds one. The second ends after the
    // first two bytes of the child it promised. The third is filled in below, as its bytes come
    // from a loop.
    struct Case {
        const char* what;
        std::string hex;
    } cases[] = {
        {"more children than bytes", "7a00"
                                     "00000000"
                                     "00000000"
                                     "ffff"
                                     "7a00"
                                     "0b000000"
                                     "00000000"
                                     "0000"},
        {"cut", "7a00"
                "00000000"
                "00000000"
                "0100"
                "7a00"},
        {"too deep", ""},
    };
    std::string deep;
    // Seventy nodes, each the single child of the one before, then a leaf to close the chain.
    // Every count is right and no byte is missing, so depth is the one ground for refusal.
    for (int i = 0; i < 70; ++i)
        deep += "7a00"
                "0b000000"
                "00000000"
                "0100";
    cases[2].hex = deep
                   + "7a00"
                     "0b000000"
                     "00000000"
                     "0000";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BCRawHex raw{BytesOfHex(c.hex)};
        // Saved through the database's own writer, so that the contents are what the loader
        // objects to; the flipped bit further down tests the file's check.
        files.SaveObjectFile(path.c_str(), &raw, 0);
        EXPECT_FALSE(LoadAddressTree());
        // Nodes read before the damage was met must be gone too, not just the return value false.
        EXPECT_EQ(g_addressRoot.m_firstChild, nullptr);
    }
    // A file whose check fails.
    AddAddressNode(&g_addressRoot, nullptr, 0, nullptr)->m_id = 5;
    SaveAddressBook();
    std::string bytes = ReadBytes(path);
    // Flipping one bit always changes the byte and keeps the length, so the file is not refused
    // for being cut.
    bytes[6] ^= 1;
    WriteBytes(path, bytes);
    EXPECT_FALSE(LoadAddressTree());
    EXPECT_EQ(g_addressRoot.m_firstChild, nullptr);
}

TEST_F(AddressBookData, ExportCarriesNoPasswordAndImportsWhereTheKeyDiffers)
{
    StoreUser(901, "Nine");
    StoreUser(902, "Ninety");
    BCGroup folder(-10000, "Friends");
    g_userDatabase.StoreObject(1, -10000, &folder);
    std::string exported = m_dir / "book.kex";
    // Taken before the export as the measure for the rest of the test: each export or import, also
    // a failed one, must leave the same set of folders.
    std::set<std::string> before = TempFolders();
    ASSERT_TRUE(ExportAddressBook(exported.c_str()));
    EXPECT_EQ(TempFolders(), before);
    std::string bytes = ReadBytes(exported);
    // 1e140000 is 0x141e with the low byte first, which is 5150, the owner's number.
    EXPECT_EQ(bytes.substr(0, 6), BytesOfHex("7a00"
                                             "1e140000"));
    // Finding the nick below gives this search its meaning: text is readable in the file, so a
    // password in it would be found.
    for (const char* secret : {"OwnerSecret77", "MailSecret88", "ProxySecret99"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    EXPECT_NE(bytes.find("Ninety"), std::string::npos) << "the pair travels plain";
    // The proxy password is shared static state, so leaving it out of the export must not wipe it
    // in memory.
    EXPECT_STREQ(BCPreferences::Connection().socksPassword, "ProxySecret99") << "the current owner's stays";

    // Another machine: its own secret for the same owner number.
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\Owners\\5150");
    // The lists in memory are emptied, so the users counted below were brought in by the import.
    ClearAddressBook();
    ASSERT_TRUE(ImportAddressBook(exported.c_str()));
    EXPECT_EQ(TempFolders(), before);
    // These are 901 and 902; the owner's own record and the folder's do not count as users.
    ASSERT_EQ(g_otherUsers.GetCount(), 2);
    EXPECT_STREQ(FindOtherUser(902)->m_nick, "Ninety");
    EXPECT_EQ(FindOtherUser(902)->GetState(), LIST_STATE_NOT_LISTED);
    EXPECT_EQ(g_addressFolders.GetCount(), 0) << "folders are not imported";

    // Known users are not taken twice.
    ASSERT_TRUE(ImportAddressBook(exported.c_str()));
    EXPECT_EQ(g_otherUsers.GetCount(), 2);

    // Cut anywhere, the file is refused and nothing is left behind.
    for (size_t cut : {size_t(3), size_t(8), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        WriteBytes(exported, bytes.substr(0, cut));
        EXPECT_FALSE(ImportAddressBook(exported.c_str()));
        // A refused import has to clean up as well, at whatever stage it gave up.
        EXPECT_EQ(TempFolders(), before);
    }
}
