// The dial-up state through the Linkstat library (the stand-in over the
// platform's remote-access service, and a scripted one), the installation
// lookups, and the per-owner record keys across processes.
#include "BCRecordDatabase.h"
#include "ClientGlobals.h"
#include "Dialup.h"
#include "Environment.h"
#include "RecordKeys.h"
#include "RecordTestSupport.h"
#include "Registry.h"
#include "TestWindows.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The exported function is found by name and cast to this type, so the compiler cannot check the
// match. Parameters and calling convention have to agree with the library's export.
typedef void(WINAPI* SetScriptedProc)(int connected, int enumFails);

// The parts are joined without a separator, so CLIENT_REGISTRY_KEY has to end in a backslash for
// DLL to become a subkey of it. OwnerKeyPath relies on the same thing.
std::string DllKey() { return std::string(CLIENT_REGISTRY_KEY) + "DLL"; }

void UseLibraryFolder(const std::string& folder)
{
    // The dial-up state is remembered once it is known, so the library is freed before the folder
    // changes. Otherwise the next query would still answer for the previous folder.
    FreeDialupLibrary();
    WriteRegString(HKEY_CURRENT_USER, DllKey().c_str(), "", nullptr, folder.c_str());
}

class DialupTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a loaded library or a leftover folder key cannot
    // decide the outcome of the next test.
    void TearDown() override
    {
        FreeDialupLibrary();
        DeleteRegTree(HKEY_CURRENT_USER, DllKey().c_str());
    }
    // Needs a successful LoadDialupLibrary first, because GetModuleHandleA only finds a module
    // that is already loaded. A failed ASSERT_NE returns from this helper alone, and the calling
    // test goes on.
    void Script(int connected, int enumFails)
    {
        // The step through void* keeps compilers from warning about a cast between unrelated
        // function types.
        auto set = reinterpret_cast<SetScriptedProc>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Linkstat.dll"), "SetScriptedConnection")));
        ASSERT_NE(set, nullptr);
        set(connected, enumFails);
    }
};

} // namespace

TEST_F(DialupTest, WithoutTheLibraryTheLineIsNotWatched)
{
    UseLibraryFolder(TestProgramDir() + "\\no-such-folder");
    EXPECT_EQ(LoadDialupLibrary(), 0);
    EXPECT_EQ(GetDialupState(), DIALUP_NOT_MONITORED);
    // Written directly and not through UseLibraryFolder, which would free the library and so reset
    // the remembered state that the next line checks.
    WriteRegString(HKEY_CURRENT_USER, DllKey().c_str(), "", nullptr, (TestProgramDir() + "\\scripted").c_str());
    EXPECT_EQ(GetDialupState(), DIALUP_NOT_MONITORED) << "nothing is loaded once the state is known";
    EXPECT_EQ(GetModuleHandleA("Linkstat.dll"), nullptr);

    DeleteRegTree(HKEY_CURRENT_USER, DllKey().c_str());
    // g_installDir is shared by the whole process, so its value is saved here and put back at the
    // end for the tests that follow.
    std::string saved = g_installDir;
    std::string install = TestProgramDir() + "\\install";
    strcpy(g_installDir, install.c_str());
    FreeDialupLibrary();
    EXPECT_EQ(LoadDialupLibrary(), 0) << "the installation folder's DLL folder is tried";
    strcpy(g_installDir, saved.c_str());
}

TEST_F(DialupTest, FollowsTheConnectionUpAndDown)
{
    UseLibraryFolder(TestProgramDir() + "\\scripted");
    ASSERT_EQ(LoadDialupLibrary(), 1);
    // The order of the steps matters, since the state depends on what came before. Input 0/0 gives
    // NEVER_CONNECTED at the start but DROPPED once a 1/0 step has been seen, and a failed
    // enumeration (0/1) counts as no connection in both phases.
    struct Step {
        int connected, enumFails, state;
    } steps[] = {
        {0, 0, DIALUP_NEVER_CONNECTED}, {0, 1, DIALUP_NEVER_CONNECTED}, {1, 0, DIALUP_CONNECTED},
        {0, 0, DIALUP_DROPPED},         {0, 1, DIALUP_DROPPED},         {0, 0, DIALUP_DROPPED},
        {1, 0, DIALUP_CONNECTED},
    };
    for (const auto& s : steps) {
        Script(s.connected, s.enumFails);
        EXPECT_EQ(GetDialupState(), s.state) << s.connected << s.enumFails;
    }
    // After this call a missing connection no longer reads as DROPPED, although the last scripted
    // step was connected. The state goes to NOT_MONITORED.
    AssumeDialupConnected();
    Script(0, 0);
    EXPECT_EQ(GetDialupState(), DIALUP_NOT_MONITORED);
}

TEST_F(DialupTest, TheStandInAnswersFromTheRemoteAccessService)
{
    // The path climbs three folders from the test program, so it depends on the layout of the
    // build tree.
    UseLibraryFolder(TestProgramDir() + "\\..\\..\\..\\platform\\linkstat");
    ASSERT_EQ(LoadDialupLibrary(), 1);
    EXPECT_EQ(GetDialupState(), DIALUP_NEVER_CONNECTED) << "no dial-up connection on this machine";
}

TEST(Environment, ReadsInstallationData)
{
    std::string defaults = std::string(CLIENT_REGISTRY_KEY) + DEFAULT_PREFS;
    WriteRegString(HKEY_CURRENT_USER, defaults.c_str(), "", "DataBase", "C:\\Kiv\\Db");
    char buffer[260];
    EXPECT_STREQ(ReadDatabaseDir(buffer, sizeof buffer), "C:\\Kiv\\Db");
    // Only DataBase was written above, so the lookup of the other folder has to report its absence
    // with null.
    EXPECT_EQ(ReadUinDir(buffer, sizeof buffer), nullptr);
    DeleteRegTree(HKEY_CURRENT_USER, defaults.c_str());
    EXPECT_NE(ReadProgramFilesDir(buffer, sizeof buffer), nullptr) << "Wine sets it";
    PlayEventSound("KivNoSuchEvent"); // no scheme entry: nothing plays
}

namespace {

struct Note {
    std::string text;
    // One method serves both directions, so the read branch has to take the fields in the order
    // the write branch put them. The leading short is read only to move past it.
    void Serialize(ZCStream& stream, uint32_t mode)
    {
        if (mode == ZC_MODE_WRIT) {
            stream.WriteShort(122);
            stream.WriteString(text.c_str());
        } else {
            stream.ReadShort();
            // The string arrives in a new array that this method owns and has to delete[]. A null
            // result becomes an empty text.
            char* t = stream.ReadNewString();
            text = t ? t : "";
            delete[] t;
        }
    }
};

const uint32_t kKeyOwner = 4242000;

std::string OwnerKeyPath(uint32_t uin) { return std::string(CLIENT_REGISTRY_KEY) + "Owners\\" + std::to_string(uin); }

// The process id keeps simultaneous runs apart. A child process has another id and would build
// another path, so the parent hands it the finished one.
std::string PairBase()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "kiv_ownerkeys_" + std::to_string(GetCurrentProcessId());
}

} // namespace

TEST(RecordKeys, EachOwnerHasItsOwnStableProtectedKey)
{
    // Both owners start without a stored secret, so the first derivation has to create one and the
    // second has to find it again.
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner).c_str());
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner + 1).c_str());
    uint8_t a[7], again[7], b[7];
    ASSERT_EQ(DeriveOwnerRecordKey(kKeyOwner, a), 1);
    ASSERT_EQ(DeriveOwnerRecordKey(kKeyOwner, again), 1);
    ASSERT_EQ(DeriveOwnerRecordKey(kKeyOwner + 1, b), 1);
    EXPECT_EQ(memcmp(a, again, 7), 0);
    EXPECT_NE(memcmp(a, b, 7), 0);

    BYTE blob[4096];
    // Holds the buffer's capacity going in and the stored size coming out.
    DWORD length = sizeof blob;
    std::string path = OwnerKeyPath(kKeyOwner) + "\\";
    ASSERT_EQ(ReadRegBinary(HKEY_CURRENT_USER, path.c_str(), "", "Record Secret", blob, &length), 1);
    EXPECT_GT(length, 32u) << "kept protected, not as the bare secret";

    // A secret that cannot be unprotected is refused and left in place.
    for (DWORD i = 16; i < length; ++i)
        blob[i] = BYTE(i);
    // The first 16 bytes and the length are unchanged and only the rest is overwritten, so the
    // refusal has to come from the content and not from a missing or short value.
    WriteRegBinary(HKEY_CURRENT_USER, path.c_str(), "", "Record Secret", blob, length);
    // Silently making a new secret here would change the owner's key and leave records enciphered
    // under the old one unreadable.
    EXPECT_EQ(DeriveOwnerRecordKey(kKeyOwner, again), 0);
    BYTE after[4096];
    DWORD afterLength = sizeof after;
    ReadRegBinary(HKEY_CURRENT_USER, path.c_str(), "", "Record Secret", after, &afterLength);
    EXPECT_EQ(afterLength, length);
    EXPECT_EQ(memcmp(after, blob, length), 0);
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner).c_str());
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner + 1).c_str());
}

TEST(RecordKeys, AnEncipheredPairIsReadByANewProcess)
{
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner).c_str());
    // The key provider has to be in place before Open creates the pair.
    InstallOwnerRecordKeys();
    std::string base = PairBase();
    BCRecordDatabase::DeleteRecordFilePair(base.c_str());
    {
        // The inner scope destroys the database before the child process opens the same files.
        BCRecordDatabase db;
        db.Setup(base.c_str(), kKeyOwner, 1, 5);
        ASSERT_EQ(db.Open(), 1);
        Note note{"for the owner only"};
        ASSERT_NE(db.StoreObject(0, 77, &note), nullptr);
    }
    // The child test is found by this exact name. EXPECT is used so that the cleanup below still
    // runs when the child fails.
    EXPECT_TRUE(RunTestInChild("RecordKeysChild.DISABLED_ReadsThePair", "KIV_PAIR_BASE", base));

    // Another owner's key cannot open it.
    BCRecordDatabase other;
    // Only the owner differs from the first Setup, so a refusal can come only from the key.
    other.Setup(base.c_str(), kKeyOwner + 1, 1, 5);
    EXPECT_EQ(other.Open(), 0);
    other.Close();
    BCRecordDatabase::DeleteRecordFilePair(base.c_str());
    // The provider is set for the whole process, so it is removed before other tests open
    // databases.
    SetRecordKeyProvider(nullptr);
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner).c_str());
    DeleteRegTree(HKEY_CURRENT_USER, OwnerKeyPath(kKeyOwner + 1).c_str());
}

// The DISABLED_ prefix keeps ordinary runs from starting this test, which has no pair to read
// unless a parent passes one.
TEST(RecordKeysChild, DISABLED_ReadsThePair)
{
    // Nothing in memory carries over from the parent, so the provider is installed again and the
    // key has to come from the stored secret.
    InstallOwnerRecordKeys();
    BCRecordDatabase db;
    db.Setup(ChildValue("KIV_PAIR_BASE").c_str(), kKeyOwner, 1, 5);
    ASSERT_EQ(db.Open(), 1);
    ASSERT_EQ(db.BeginRead(), 1);
    Note note;
    // 77 is the key under which the parent stored the note.
    EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(77), &note));
    db.EndRead();
    EXPECT_EQ(note.text, "for the owner only");
}
