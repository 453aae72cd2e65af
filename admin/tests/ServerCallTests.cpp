// Kestrim's calls against the real Hubrin.exe on SQLite and PostgreSQL:
// status, the on-line list, a message that reaches a client as 260 from
// UIN 1, reloads with the server up and down, and IP rules that the server
// applies after a reload.
#include "AdminTestKit.h"
#include "BCServerSettings.h"
#include "HubrinRig.h"
#include "PipeClient.h"
#include "ServerLogViewer.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Calls the pipe functions directly against a freshly started server and uses a signed-in test
// client to see the effect. Each test gets its own rig, so stopping the server or changing its
// rules doesn't carry over to the next. The suite is run once for each database kind.
class ServerCalls : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_rig.Database());
        std::string problem;
        ASSERT_TRUE(m_rig.PrepareDatabase(&problem)) << problem;
        ASSERT_TRUE(m_rig.Start());
    }
    HubrinRig m_rig{GetParam()};
};

// Reads the lowest byte first: D1 07 00 00 gives 2001. The top byte is widened before its shift so
// that it can't run into the sign bit of an int.
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

} // namespace

TEST_P(ServerCalls, StatusListAndMessageReachTheUserOnLine)
{
    // The status is the number of users on line: 0 here, 1 after the sign-in.
    EXPECT_EQ(PipeGetStatus(), 0);
    auto client = m_rig.SignIn(2001);
    ASSERT_TRUE(client);
    EXPECT_EQ(PipeGetStatus(), 1);
    uint8_t list[BC_PIPE_REPLY_SIZE];
    ASSERT_EQ(PipeGetOnlineList(list, sizeof list), 1);
    // The number of users sits at offset 4 of the reply and the first UIN follows at offset 8.
    ASSERT_EQ(U32At(list + 4), 1u);
    EXPECT_EQ(U32At(list + 8), 2001u);

    ASSERT_EQ(PipeSendAdminMessage(2001, "Server going down at noon", "admin@example"), 1);
    bool got = false;
    for (const BCTestDatagram& d : client->Collect(1000))
        if (d.command == 260) {
            got = true;
            DatagramBody body(d);
            EXPECT_EQ(body.Take(4), 1u); // from UIN 1
            std::string bytes(d.body.begin(), d.body.end());
            EXPECT_NE(bytes.find("Server going down at noon"), std::string::npos);
            EXPECT_NE(bytes.find("admin@example"), std::string::npos);
        }
    EXPECT_TRUE(got);
    // Off line users get it stored: still a success.
    EXPECT_EQ(PipeSendAdminMessage(2002, "Later", nullptr), 1);
}

TEST_P(ServerCalls, ReloadWithTheServerUpThenDown)
{
    BCServerSettings settings;
    settings.ReadFromRegistry();
    EXPECT_EQ(PipeReloadSettings(settings), 0);
    ASSERT_TRUE(m_rig.Stop());
    // The reload returns 0 with the server down too, so its result doesn't tell whether anyone was
    // listening. The status call does, with -1.
    EXPECT_EQ(PipeReloadSettings(settings), 0);
    EXPECT_EQ(PipeGetStatus(), -1);
}

TEST_P(ServerCalls, DeniedAddressIsRefusedAfterTheReload)
{
    BCServerSettings settings;
    settings.ReadFromRegistry();
    settings.ipGrant = true;
    // Under this mask any address starting with 127 matches the rule. With ipGrant set, a listed
    // address is the one refused.
    settings.ipRules.Append(new BCIpRule{ParseIpAddress("127.0.0.0"), ParseIpAddress("255.0.0.0")});
    ASSERT_EQ(PipeReloadSettings(settings), 0);
    EXPECT_FALSE(m_rig.SignIn(2001));

    // ipGrant stays true, so an empty list must let the client in again. This call also frees the
    // rule allocated above.
    DeleteIpRules(settings.ipRules);
    ASSERT_EQ(PipeReloadSettings(settings), 0);
    EXPECT_TRUE(m_rig.SignIn(2001));
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerCalls, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);

// A test defined after the INSTANTIATE line still runs for both databases, because GoogleTest
// pairs them up at run time.
TEST_P(ServerCalls, LogViewerShowsTheServersOwnLog)
{
    HWND list = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ShowServerHistory(list);
    bool listening = false;
    int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is given no buffer size, so a log row has to fit in these 1024 bytes with its
        // null.
        char row[1024] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
        listening = listening || strstr(row, "Listening Pipe");
    }
    DestroyWindow(list);
    EXPECT_GT(n, 0);
    EXPECT_TRUE(listening);
}
