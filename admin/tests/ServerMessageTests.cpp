// What Kestrim's worker writes is what the real Hubrin reads: the
// administrator's stored message fetched by a client, a stored server
// message announced to one department's users, an online broadcast, and a
// deleted user who can no longer sign in.
#include "AdminState.h"
#include "BCOfflineMessageRequest.h"
#include "BCServerMessage.h"
#include "HubrinRig.h"
#include "ServerMessagePipe.h"
#include "TestSql.h"
#include "WorkerRig.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Puts the admin program's database worker and the server on one database, so what the first
// writes is judged by what the second sends to a signed-in client. SetUp prepares the database
// before it connects the worker to it, but leaves starting the server to the tests, as some need
// rows changed first or the server down. Code waits for a worker reply and Of filters a client's
// datagrams by command.
class KestrimAndHubrin : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_hubrin.Database());
        std::string problem;
        ASSERT_TRUE(m_hubrin.PrepareDatabase(&problem)) << problem;
        m_worker.reset(new WorkerRig(GetParam(), m_hubrin.Database().ConnectString()));
        ASSERT_TRUE(m_worker->Prepare(&problem)) << problem;
        BCUserRecord::SetText(&Admin().adminSettings.adminEmail, "admin@example");
    }
    // The worker is released here, ahead of m_hubrin, which holds the database it is connected to.
    void TearDown() override { m_worker.reset(); }

    LPARAM Code(UINT code, uint32_t sequence)
    {
        // The reply starts zeroed and the checks are EXPECTs, since an ASSERT can't be used in a
        // function that returns a value. After a timeout the function returns 0, but the test is
        // already marked as failed.
        BCReceivedReply reply{};
        EXPECT_TRUE(m_worker->WaitFor(code, &reply)) << code;
        // The sequence ties the reply to the request that was posted, so an answer to another
        // request doesn't pass for this one.
        EXPECT_EQ(reply.sequence, sequence);
        return reply.value;
    }

    // The datagrams of that command the client gets within the quiet time.
    static std::vector<BCTestDatagram> Of(BCTestClient& client, uint16_t command, DWORD quietMs = 1500)
    {
        std::vector<BCTestDatagram> got;
        for (const BCTestDatagram& d : client.Collect(quietMs))
            if (d.command == command)
                got.push_back(d);
        return got;
    }

    static std::string Text(const BCTestDatagram& d) { return std::string(d.body.begin(), d.body.end()); }

    HubrinRig m_hubrin{GetParam()};
    std::unique_ptr<WorkerRig> m_worker;
};

} // namespace

TEST_P(KestrimAndHubrin, TheAdministratorsStoredMessageIsFetched)
{
    ASSERT_TRUE(m_hubrin.Start());
    const std::string text(700, 'm'); // two parts
    ASSERT_EQ(Code(WM_DB_STORE_OFFLINE_MESSAGE, m_worker->AsPage(DatabaseClient().PostStoreOfflineMessage(
                                                    new BCOfflineMessageRequest(2002, text.c_str())))),
              0);
    // The sign-in follows the stored reply, so the message was saved while 2002 was off line and
    // has to be fetched.
    auto client = m_hubrin.SignIn(2002);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->Send(1100, 900, 2002));
    std::string received;
    bool done = false;
    // The bodies are joined in order of arrival, and a datagram with command 230 marks the fetch
    // as finished.
    for (const BCTestDatagram& d : client->Collect(1500)) {
        received += Text(d);
        done = done || d.command == 230;
    }
    EXPECT_TRUE(done);
    EXPECT_NE(received.find("Kiv Admin"), std::string::npos);
    EXPECT_NE(received.find("admin@example"), std::string::npos);
    // Other bytes may stand between the two parts, so a run of 400 letters is looked for and not
    // the full 700.
    EXPECT_NE(received.find(std::string(400, 'm')), std::string::npos);
}

TEST_P(KestrimAndHubrin, AStoredServerMessageReachesItsDepartmentOnly)
{
    // The department is set before the server starts, and the result of 1 confirms that exactly
    // one row was changed.
    ASSERT_EQ(ExecuteDirect(m_worker->sql, "update kivusers_tb set business_department = 3 where uin = 2001"), 1);
    ASSERT_TRUE(m_hubrin.Start());
    auto inDepartment = m_hubrin.SignIn(2001);
    auto other = m_hubrin.SignIn(2002);
    ASSERT_TRUE(inDepartment && other);

    auto* message = new BCServerMessage(BC_SERVER_MESSAGE_OFFLINE, 3, "Fire drill", "At noon", "", "");
    const uint32_t sequence = m_worker->AsPage(PipeBroadcastServerMessage(message, BC_BROADCAST_STORE, nullptr));
    m_worker->AsPage(sequence);
    // The reply value is a pointer to the stored message. The unique_ptr takes it over and frees
    // it even if a later ASSERT ends the test.
    std::unique_ptr<BCServerMessage> stored(
        reinterpret_cast<BCServerMessage*>(Code(WM_DB_SERVER_MESSAGE_STORED, sequence)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(PipeAnnounceStoredMessage(*stored, "admin@example"), 1);

    const std::vector<BCTestDatagram> got = Of(*inDepartment, 910);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(Text(got[0]).find("Fire drill"), std::string::npos);
    // A shorter wait is enough here, because the other client's datagrams had the whole first
    // Collect to arrive.
    EXPECT_TRUE(Of(*other, 910, 300).empty());
}

TEST_P(KestrimAndHubrin, OnlineBroadcastAndTheServerDown)
{
    BCServerMessage message(BC_SERVER_MESSAGE_ONLINE, 0, "Now", "Everyone", "http://x.example", "Open");
    // The same call returns 0 without a server and 1 once it runs, which is how a caller knows to
    // offer the offline route.
    EXPECT_EQ(PipeBroadcastOnline(message, "admin@example"), 0); // no server: offered offline instead
    ASSERT_TRUE(m_hubrin.Start());
    auto client = m_hubrin.SignIn(2001);
    ASSERT_TRUE(client);
    EXPECT_EQ(PipeBroadcastOnline(message, "admin@example"), 1);
    // The server hands broadcasts out on its periodic pass.
    bool got = false;
    // Twelve rounds of 1500 ms give the server about 18 seconds, and the loop ends with the round
    // that brings the text.
    for (int i = 0; i < 12 && !got; ++i)
        for (const BCTestDatagram& d : client->Collect(1500))
            got = got || (d.command == 930 && Text(d).find("Everyone") != std::string::npos);
    EXPECT_TRUE(got);
}

TEST_P(KestrimAndHubrin, ADeletedUserCannotSignIn)
{
    // The reply value is the UIN that was deleted. Waiting for it makes sure the row is gone
    // before the server starts.
    EXPECT_EQ(Code(WM_DB_USER_DELETED, m_worker->AsPage(DatabaseClient().PostDeleteUser(2002))), 2002);
    ASSERT_TRUE(m_hubrin.Start());
    // A user who was kept must still get in, otherwise a server that refuses everybody would pass
    // the next check.
    EXPECT_TRUE(m_hubrin.SignIn(2001));
    EXPECT_FALSE(m_hubrin.SignIn(2002));
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, KestrimAndHubrin, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
