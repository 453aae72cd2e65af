// The client's session against the Hubrin.exe of this build on SQLite:
// sign-in, keep-alives that the server acknowledges, a password check whose
// answer comes once, and the log-off.
#include "HubrinRunner.h"
#include "SessionRig.h"
#include <gtest/gtest.h>
#include <algorithm>

TEST(HubrinSession, SignsInKeepsAliveChecksAPasswordAndLogsOff)
{
    ASSERT_TRUE(BindClientWinsock());
    RunningHubrin hubrin;
    std::string problem;
    ASSERT_TRUE(hubrin.Start(&problem)) << problem;
    FrozenClientClock clock;
    ReportWindow reports;
    ASSERT_TRUE(reports.CreateHidden());
    BCSessionProxy proxy;
    ASSERT_EQ(proxy.Start(reports.m_hWnd), 1);

    // A password check before any sign-in: acknowledged with the UIN being
    // checked, its answer comes once however long the test waits.
    proxy.Connect("127.0.0.1", hubrin.Port(), 4, -1, 0, "", 0, 0, "", "");
    ASSERT_TRUE(reports.PumpUntil([&] { return reports.Find(B_SESS_CONNECTED) != nullptr; }));
    proxy.SetConnected(1);
    proxy.SetOwnerUin(2001);
    proxy.SendCheckPassword(2001, "secret1");
    ASSERT_TRUE(reports.PumpUntil([&] { return reports.Find(B_SESS_PACKET, 50) != nullptr; }));
    reports.PumpFor(11000); // past the server's resend time
    EXPECT_EQ(reports.Count(B_SESS_PACKET, 50), 1);
    EXPECT_NE(reports.Find(B_SESS_REQUEST_ACKED, BC_CMD_CHECK_PASSWORD), nullptr);

    BCLoginDetails login;
    login.uin = 2001;
    login.password = "secret1";
    login.listeningPort = 0;
    login.status = 0;
    proxy.SendLogin(login);
    ASSERT_TRUE(reports.PumpUntil([&] { return reports.Find(B_SESS_PACKET, BC_CMD_LOGIN_ANSWER) != nullptr; }));
    proxy.SetState(1);
    proxy.SendContactList({});
    ASSERT_TRUE(reports.PumpUntil([&] { return reports.Find(B_SESS_PACKET, BC_CMD_CONTACT_LIST_DONE) != nullptr; }));

    // Twenty ticks of five seconds: two keep-alives, each acknowledged in
    // time, so the session stays.
    for (int i = 0; i < 20; ++i) {
        clock.AdvanceSeconds(5);
        PostSessionTick(proxy);
        reports.PumpFor(150);
    }
    EXPECT_EQ(reports.Count(B_SESS_LOST), 0);
    EXPECT_EQ(reports.Count(B_SESS_REQUEST_FAILED), 0);

    proxy.Disconnect(0);
    reports.PumpFor(500);
    proxy.Stop();
    reports.Clear();
    std::vector<std::string> log = hubrin.Log();
    auto has = [&](const std::string& t) { return std::find(log.begin(), log.end(), t) != log.end(); };
    EXPECT_TRUE(has("User Online 2001"));
    EXPECT_TRUE(has("User Offline 2001"));
}
