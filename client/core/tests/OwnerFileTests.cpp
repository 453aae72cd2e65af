// The owner's event files on disk: what is enciphered and what is plain, the
// history and send-later queue read back, and reading another owner's record
// without touching the current owner's files.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "OwnerEventFiles.h"
#include "RecordKeys.h"
#include "Registry.h"
#include "RecordTestSupport.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps enciphered bytes as they are on disk. A file that cannot be opened gives an
// empty string, so a test that a text is absent must first check that the result is not empty.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each test runs as owner 4242 on files in its own scratch folder, reached through the global
// databases and g_databaseDir. Because those globals outlive the fixture, TearDown has to close
// them before m_dir goes.
class OwnerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallOwnerRecordKeys();
        // Joining an empty name leaves one trailing character after the folder's path. The next
        // line cuts it off, so that g_databaseDir holds the bare folder.
        snprintf(g_databaseDir, sizeof g_databaseDir, "%s", (m_dir / "").c_str());
        g_databaseDir[strlen(g_databaseDir) - 1] = '\0';
        m_owner = new BCOwner(4242);
        ASSERT_EQ(m_owner->OpenDatabases(), 0) << "no send-later file yet";
    }
    void TearDown() override
    {
        delete m_owner;
        // The databases are globals, not the owner's members, so deleting the owner is not enough:
        // the next test would find them still set up on this test's files.
        for (BCRecordDatabase* db : {&g_historyDatabase, &g_sendLaterDatabase, &g_ignoreDatabase}) {
            db->DeleteFiles();
            db->Close();
        }
    }
    std::string Path(const char* name) { return m_dir / name; }

    ScratchDir m_dir{"ownerfiles"};
    BCOwner* m_owner = nullptr;
};

} // namespace

TEST_F(OwnerFiles, TheIgnoreListIsEncipheredAndTheHistoryPlain)
{
    BCContact ignored(LIST_STATE_IGNORED, 777, "SecretNickname", nullptr, nullptr, nullptr, 0);
    // The record goes straight into the database under key 777, past the owner, so IsIgnored can
    // find it only through the file's records.
    ASSERT_NE(g_ignoreDatabase.StoreObject(1, 777, &ignored), nullptr);
    EXPECT_TRUE(m_owner->IsIgnored(777));
    EXPECT_FALSE(m_owner->IsIgnored(778));
    std::string ignoreFile = FileText(Path("4242ign.dat"));
    // Without this check a missing file would pass the next one, as an empty text holds no
    // nickname either.
    ASSERT_FALSE(ignoreFile.empty());
    EXPECT_EQ(ignoreFile.find("SecretNickname"), std::string::npos);

    BCContact contact(2, 777);
    contact.AddStoredEvent(new BCEvent(EVENT_MESSAGE, 777, "HistoryTextHere"));
    // The file is read while the history database is still open, so the event must have reached
    // the disk by the time AddStoredEvent returns.
    EXPECT_NE(FileText(Path("4242msg.dat")).find("HistoryTextHere"), std::string::npos);

    // Read back in a fresh set-up, as the next start does.
    m_owner->OpenDatabases();
    // The contact starts with UIN 0 and no nickname, so the name checked below can come only from
    // the deciphered record.
    BCContact reread(LIST_STATE_IGNORED, 0);
    ASSERT_TRUE(g_ignoreDatabase.BeginRead());
    EXPECT_TRUE(g_ignoreDatabase.ReadObject(g_ignoreDatabase.GetIndex().FirstOfKey(777), &reread));
    g_ignoreDatabase.EndRead();
    EXPECT_STREQ(reread.m_nick, "SecretNickname");
}

TEST_F(OwnerFiles, StoredEventsComeBackNewestFirstAndUnknownKindsAreSkipped)
{
    BCContact contact(2, 500);
    contact.AddStoredEvent(new BCEvent(EVENT_MESSAGE, 500, "first"));
    contact.AddStoredEvent(new BCChatRequestEvent(500, "chat"));
    // Kind 21 stands for an event this client has no reading for. It is stored directly in the
    // history under the same key 500, so it counts as a record but must not become an event.
    BCEvent future(21, 500, "from a later client");
    g_historyDatabase.StoreObject(1, 500, &future);
    contact.AddStoredEvent(new BCEvent(EVENT_URL, 500, "d\xfeu"));
    EXPECT_EQ(contact.CountStoredRecords(), 4);
    // This drops only the list in memory. The load that follows has to rebuild it from the four
    // records on disk.
    contact.FreeStoredEvents();
    EXPECT_TRUE(contact.HasStoredEvents()) << "the file still holds them";
    contact.LoadStoredEvents();
    ASSERT_NE(contact.m_storedEvents, nullptr);
    ASSERT_EQ(contact.m_storedEvents->GetCount(), 3);
    auto at = [&](int i) { return static_cast<BCEvent*>(contact.m_storedEvents->GetAt(i)); };
    // The newest comes first: the URL is at 0, the chat request at 1 and "first" at 2. The skipped
    // record between the URL and the chat leaves no gap.
    EXPECT_EQ(at(0)->m_kind, EVENT_URL);
    // The loader must pick the class from the stored kind; a plain BCEvent would fail this cast.
    EXPECT_NE(dynamic_cast<BCChatRequestEvent*>(at(1)), nullptr);
    EXPECT_STREQ(at(2)->GetText(), "first");

    // The removal reaches both memory and disk: the emptied list becomes null, and of four records
    // only the one that was never loaded remains.
    contact.RemoveStoredEventsByDirection(false);
    EXPECT_EQ(contact.m_storedEvents, nullptr);
    EXPECT_EQ(contact.CountStoredRecords(), 1) << "only the unknown kind is left";
    BCContact temporary(LIST_STATE_TEMPORARY, 500);
    temporary.LoadStoredEvents();
    EXPECT_EQ(temporary.m_storedEvents, nullptr);
}

TEST_F(OwnerFiles, TheSendLaterQueueIsReadWhenTheOwnerBecomesCurrent)
{
    BCContact contact(2, 600);
    auto* queued = new BCEvent(EVENT_MESSAGE, 600, "later");
    // The direction is set before the event is handed over, because it is stored with the record
    // and later decides which events CollectSendLaterEvents picks.
    queued->m_direction = EVENT_TO_SEND;
    contact.AddSendLaterEvent(queued);
    auto* file = new BCFileRequestEvent(600, "d", "f", nullptr);
    file->m_direction = EVENT_TO_SEND_WITH_FILES;
    contact.AddSendLaterEvent(file);
    EXPECT_EQ(contact.CountPending(0), 2);
    EXPECT_TRUE(contact.CountPending(1));

    // Opening again rebuilds the global queue from the file and now returns 1, where SetUp got 0.
    // From here on the test uses the objects read back, not the pointers it queued.
    EXPECT_EQ(m_owner->OpenDatabases(), 1);
    ASSERT_NE(g_sendLaterEvents, nullptr);
    ASSERT_EQ(g_sendLaterEvents->GetCount(), 2);
    // The queue keeps the order in which events were added, unlike the history, which comes back
    // newest first.
    EXPECT_STREQ(static_cast<BCEvent*>(g_sendLaterEvents->GetAt(0))->GetText(), "later");
    BCPtrArray withFiles;
    contact.CollectSendLaterEvents(withFiles, EVENT_TO_SEND_WITH_FILES);
    ASSERT_EQ(withFiles.GetCount(), 1);
    EXPECT_NE(static_cast<BCFileRequestEvent*>(withFiles.GetAt(0))->m_files, nullptr);
    EXPECT_TRUE(m_owner->HasStoredEvents());

    // The collected events are entries of the global queue, so deleting them shortens it from two
    // to one.
    DeleteSendLaterEvents(withFiles);
    EXPECT_EQ(g_sendLaterEvents->GetCount(), 1);
    RemoveSendLaterEvent(0);
    EXPECT_EQ(contact.CountPending(0), 0);
    EXPECT_FALSE(m_owner->HasStoredEvents());
}

TEST_F(OwnerFiles, ReadingAnotherOwnersRecordLeavesTheCurrentFilesAlone)
{
    BCContact contact(2, 600);
    auto* queued = new BCEvent(EVENT_MESSAGE, 600, "keep me");
    queued->m_direction = EVENT_TO_SEND;
    contact.AddSendLaterEvent(queued);
    // The address is kept so that a queue freed and rebuilt during the read would show, even if
    // its contents were equal.
    BCPtrArray* queue = g_sendLaterEvents;

    BCOwner other(9999);
    other.SetPassword("pw");
    // The proxy password is a global setting that is written into the owner's record. It is
    // "OtherProxy" while the record is written and "CurrentProxy" before the read, so a read that
    // applied it at once would be caught.
    BCPreferences::SetSocksPassword("OtherProxy");
    ZCMemoryStream s;
    other.Serialize(s, ZC_MODE_WRIT);
    s.Seek(0);
    BCPreferences::SetSocksPassword("CurrentProxy");
    BCOwner check;
    check.Serialize(s, ZC_MODE_READ);
    EXPECT_STREQ(check.m_password, "pw");
    EXPECT_STREQ(BCPreferences::Connection().socksPassword, "CurrentProxy") << "the current owner's proxy stays";

    EXPECT_EQ(g_sendLaterEvents, queue);
    ASSERT_EQ(g_sendLaterEvents->GetCount(), 1);
    EXPECT_EQ(g_sendLaterEvents->GetAt(0), queued);
    contact.AddStoredEvent(new BCEvent(EVENT_MESSAGE, 600, "still mine"));
    EXPECT_NE(FileText(Path("4242msg.dat")).find("still mine"), std::string::npos);
    // The new event went to the current owner's file, and reading the record of 9999 created no
    // history file for that owner.
    EXPECT_EQ(GetFileAttributesA(Path("9999msg.dat").c_str()), INVALID_FILE_ATTRIBUTES);

    // Once it becomes current, its own proxy password is the one in use.
    check.OpenDatabases();
    EXPECT_STREQ(BCPreferences::Connection().socksPassword, "OtherProxy");
    // The setting belongs to the whole process, so it is cleared for the tests that follow.
    BCPreferences::SetSocksPassword(nullptr);
}

TEST_F(OwnerFiles, OwnerRemovalsByKindAndSenderAndItsStateFlags)
{
    for (int16_t kind : {EVENT_MESSAGE, EVENT_SKYBELL, EVENT_POSTFLARE, EVENT_URL})
        m_owner->AddStoredEvent(new BCEvent(kind, 4242, "x"));
    m_owner->RemoveStoredEventsOfKind(EVENT_URL);
    EXPECT_EQ(m_owner->m_storedEvents->GetCount(), 3);
    // Kind 0 is a wider removal, not a kind of its own: four events became three without the URL,
    // and now the message goes too, leaving two.
    m_owner->RemoveStoredEventsOfKind(0);
    ASSERT_EQ(m_owner->m_storedEvents->GetCount(), 2) << "kinds 13 and 14 stay";
    EXPECT_EQ(m_owner->CountStoredRecords(), 2);

    BCContact sender(2, 321);
    sender.AddStoredEvent(new BCEvent(EVENT_MESSAGE, 321, "a"));
    sender.AddStoredEvent(new BCEvent(EVENT_MESSAGE, 321, "b"));
    // With the sender's list freed, the checks below look at what RemoveIncoming did to the file,
    // not at a stale list in memory.
    sender.FreeStoredEvents();
    m_owner->RemoveIncoming(321);
    EXPECT_EQ(sender.CountStoredRecords(), 0);
    EXPECT_FALSE(sender.HasStoredEvents());

    SetOwnerKey(4242);
    m_owner->SetStatusFlags(STATUS_DND | STATUS_AWAY);
    m_owner->SaveStateFlags();
    // A second object with the same UIN has no flags of its own, so they must come from what
    // SaveStateFlags stored.
    BCOwner again(4242);
    again.LoadStateFlags();
    EXPECT_EQ(again.m_statusFlags, STATUS_DND | STATUS_AWAY);
    // The key lies in the user's registry, outside the scratch folder, so the test has to remove
    // it itself.
    DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
}
