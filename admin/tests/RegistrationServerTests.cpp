// Registration requests that the real Hubrin.exe wrote, merged by Kestrim:
// whole entries into the store and the list, kept across runs, and none
// lost, doubled or denied while merges run beside a thousand requests.
#include "BCRegistrationWatcher.h"
#include "BCUserRecord.h"
#include "HubrinRig.h"
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>

namespace {

// Runs the server with its hand-over file in a temporary folder and merges that file with a
// BCRegistrationWatcher in the test itself, without any dialog. SetUp writes the registry values
// before the server starts, then gives the watcher its paths before loading the store. Requests
// travel from a test client to the server, from there into the file, and through MergeNewRequests
// into the watcher's list and store.
class Registrations : public testing::Test {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_rig.Database());
        std::string problem;
        ASSERT_TRUE(m_rig.PrepareDatabase(&problem)) << problem;
        m_file = m_files.Path() + "\\NewRegisterReq.dat";
        m_store = m_files.Path() + "\\RegisterReq";
        m_rig.Key().String("RegisterNewFile", m_file.c_str(), "Files");
        m_rig.Key().String("Get Register Request", "Yes");
        ASSERT_TRUE(m_rig.Start());
        ASSERT_TRUE(m_client.Open());
        m_watcher.SetFiles(10, m_store.c_str(), m_file.c_str());
        m_watcher.LoadRequests();
    }
    void TearDown() override
    {
        // The watcher's records are freed by this explicit call, and the store pair is deleted
        // while the temporary folder still exists.
        m_watcher.DeleteRequests();
        DeleteRecordFilePair(m_store.c_str());
    }

    HubrinRig m_rig{TestDbKind::SQLite};
    TempFolder m_files{"requests"};
    std::string m_file, m_store;
    BCTestClient m_client;
    BCRegistrationWatcher m_watcher;
};

} // namespace

TEST_F(Registrations, ServersEntriesAreMergedStoredAndRemoved)
{
    ASSERT_EQ(
        SendRegistration(m_client, m_rig.Port(), 7, RegistrationRequestBody("alice", "New in sales\r\nfrom Monday")),
        "Registration OK");
    ASSERT_EQ(SendRegistration(m_client, m_rig.Port(), 8, RegistrationRequestBody("bob", "")), "Registration OK");
    const BCHandOverResult r = m_watcher.MergeNewRequests();
    EXPECT_EQ(r.entries, 2);
    EXPECT_EQ(r.bad, "");
    ASSERT_EQ(m_watcher.GetCount(), 2);
    const BCUserRecord& alice = *m_watcher.GetAt(0);
    EXPECT_STREQ(alice.nickname, "alice");
    EXPECT_STREQ(alice.email, "alice@kiv.example");
    EXPECT_STREQ(alice.reason, "New in sales\r\nfrom Monday");
    EXPECT_EQ(alice.uin, 0u);
    EXPECT_EQ(alice.business_zip, 62701u);
    EXPECT_NE(alice.request_date.GetTime(), 0);
    EXPECT_EQ(GetFileAttributesA(m_file.c_str()), INVALID_FILE_ATTRIBUTES);

    // The store keeps them for the next run; a removed one is gone from it.
    BCUserRecord* bob = m_watcher.GetAt(1);
    // Removing takes the record out of the list and the store but does not free it, so the caller
    // deletes it afterwards.
    EXPECT_EQ(m_watcher.RemoveRequest(bob), 1);
    delete bob;
    BCRegistrationWatcher next;
    next.SetFiles(10, m_store.c_str(), m_file.c_str());
    EXPECT_EQ(next.LoadRequests(), 1);
    ASSERT_EQ(next.GetCount(), 1);
    EXPECT_STREQ(next.GetAt(0)->nickname, "alice");
    // These records were loaded by the second watcher and are separate from those of m_watcher,
    // which TearDown frees.
    next.DeleteRequests();
}

TEST_F(Registrations, AThousandRequestsDuringMergesAreTakenOnceEach)
{
    constexpr int kRequests = 1000;
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    // Sized up front, so the applicant thread fills existing slots and the vector never moves. The
    // test reads them after the join.
    std::vector<std::string> answers(kRequests);
    std::thread applicant([&] {
        BCTestClient client;
        // If the client can't open, done is still set and the merge loop ends. The answers then
        // stay empty and are counted as denied.
        if (client.Open())
            for (int i = 0; i < kRequests; ++i, ++answered)
                answers[size_t(i)] = SendRegistration(client, m_rig.Port(), uint16_t(100 + i),
                                                      RegistrationRequestBody("user" + std::to_string(i), "why"));
        done = true;
    });
    int merges = 0;
    // A merge after every few answers, while the applicant goes on sending.
    for (int last = 0; !done;) {
        // Each merge waits for at least 20 further answers: with last at 23 the next one starts at
        // 43. A thousand answers therefore allow at most 50 merges in this loop.
        if (answered < last + 20) {
            Sleep(1);
            continue;
        }
        last = answered;
        m_watcher.MergeNewRequests();
        ++merges;
    }
    applicant.join();
    // The last ones: a merge that met the server's open handle is only late.
    for (int i = 0; i < 100 && BCRegistrationWatcher::HasContent(m_file.c_str()); ++i)
        m_watcher.MergeNewRequests();
    // The set complements the count. One request lost and another doubled would still give 1000
    // records, but only 999 different names.
    std::set<std::string> nicknames;
    for (int i = 0; i < m_watcher.GetCount(); ++i)
        nicknames.insert(m_watcher.GetAt(i)->nickname ? m_watcher.GetAt(i)->nickname : "");
    int denied = 0, first = -1;
    // The counter is raised only for a wrong answer, and its old value of 0 marks the first of
    // them, whose index goes into the failure text.
    for (int i = 0; i < kRequests; ++i)
        if (answers[size_t(i)] != "Registration OK" && denied++ == 0)
            first = i;
    EXPECT_EQ(denied, 0) << "first at " << first << ": " << (first >= 0 ? answers[size_t(first)] : "");
    EXPECT_EQ(m_watcher.GetCount(), kRequests) << "merges: " << merges;
    EXPECT_EQ(nicknames.size(), size_t(kRequests));
    // With a single merge nothing would have overlapped the sending, and the other checks would
    // prove little.
    EXPECT_GT(merges, 1);
}
