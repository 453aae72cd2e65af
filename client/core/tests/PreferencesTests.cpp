// An owner's preferences saved to and read back from Wine's registry: the
// value forms, the DefaultPrefs fallbacks, the statistics block, the owner
// record part, the tips store and the small counters beside them.
#include "BCPreferences.h"
#include "ClientGlobals.h"
#include "DateTime.h"
#include "Registry.h"
#include "RegistryTestSupport.h"
#include "ZCMemoryStream.h"
#include "BCClock.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

// The frozen clock's time, 2021-03-04 00:40 UTC at the start of each test.
time_t g_now = 1614818400;

// Two lower-case digits a byte, high half first. The loop variable is unsigned, because a negative
// char would index outside the digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Gives each test an empty owner key, empty DefaultPrefs, fresh connection settings and a clock
// that stands still. Connection() is shared by all BCPreferences objects, so tests set and reset
// it apart from the object they load.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Day changes depend on the local time zone. UTC makes the midnight in the tests the same
        // on every machine.
        _putenv("TZ=UTC0");
        _tzset();
        g_now = 1614818400;
        BCClock::Freeze(g_now, 0);
        // Between 800000 and 800999, taken from the process id, so that test runs side by side
        // seldom share an owner key.
        m_uin = 800000 + GetCurrentProcessId() % 1000;
        // Sets g_ownerKey, so it has to come before that key is deleted.
        SetOwnerKey(m_uin);
        // A run that was broken off may have left values behind, and these would be loaded as if
        // the test had stored them.
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        DeleteRegTree(HKEY_CURRENT_USER, Defaults().c_str());
        BCPreferences::Connection() = BCConnectionSettings(); // no owner is alive between tests
        // Forgets the tip version of an earlier test.
        g_tipVersion = -1;
    }
    void TearDown() override
    {
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        DeleteRegTree(HKEY_CURRENT_USER, Defaults().c_str());
        BCClock::Release();
    }
    // One key for all owners, while Prefs() lies below the key of this test's owner.
    static std::string Defaults() { return std::string(CLIENT_REGISTRY_KEY) + DEFAULT_PREFS; }
    std::string Prefs() const { return std::string(g_ownerKey) + "Prefs"; }
    // Text or number is chosen by the argument's type. A literal 0 fits both overloads equally and
    // does not compile; a zero has to be written as DWORD(0).
    static void Put(const std::string& key, const char* name, const char* text)
    {
        WriteRegString(HKEY_CURRENT_USER, key.c_str(), "", name, text);
    }
    static void Put(const std::string& key, const char* name, DWORD number)
    {
        WriteRegDword(HKEY_CURRENT_USER, key.c_str(), "", name, number);
    }
    // Gives the value's bytes as stored, or "<missing>" when there is no such value, which keeps
    // an absent value apart from an empty one.
    static std::string Raw(const std::string& key, const char* name, DWORD* type = nullptr)
    {
        return RawRegistryValue(key, name, type);
    }
    // The four bytes as the registry holds them, low byte first: 45 is 2d 00 00 00. The explicit
    // length keeps the zero bytes in the string.
    static std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

    uint32_t m_uin = 0;
};

} // namespace

TEST_F(Preferences, OwnerWithoutPrefsKeepsDefaultsAndTheSharedConnection)
{
    BCPreferences::Connection().firewall = 1; // left by the owner loaded before
    BCPreferences::Connection().socksPort = 1090;
    BCPreferences prefs;
    prefs.Load();
    // Colours are COLORREF values, with blue in the high byte and red in the low one, so
    // 0x00FF0000 is pure blue.
    EXPECT_EQ(prefs.GetColor(0), 0x00FF0000u);
    EXPECT_EQ(prefs.GetColor(3), 0x00400080u);
    EXPECT_EQ(prefs.GetColor(8), 0x00008000u);
    // As long as no own colour is switched on, the list takes the system's button colour.
    EXPECT_EQ(prefs.GetContactListColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_STREQ(prefs.m_awayText, "User is currently away\r\nYou can leave him/her a messages");
    EXPECT_STREQ(prefs.m_savedBusyText, "User is currently busy\r\n");
    EXPECT_STREQ(prefs.m_defaultFileDir, "c:");
    EXPECT_EQ(prefs.m_allOptions, 14);
    EXPECT_EQ(prefs.GetWarning(WARN_QUIT), 1);
    EXPECT_STREQ(prefs.m_popServer, "") << "the Menulink library's default";
    // With no servers stored the list is not empty but holds one entry.
    ASSERT_EQ(prefs.m_servers.GetCount(), 1);
    EXPECT_EQ(prefs.m_servers.At(0)->m_port, 4000);
    // With no statistics block to load, counting starts now.
    EXPECT_EQ(prefs.m_statsResetTime, g_now);
    // Load leaves the shared values as it found them when the owner has none stored, so 1 and 1090
    // survive.
    EXPECT_EQ(BCPreferences::Connection().firewall, 1);
    EXPECT_EQ(BCPreferences::Connection().socksPort, 1090);
    EXPECT_STREQ(BCPreferences::Connection().socksServer, "Enter your socks server");
    EXPECT_STREQ(BCPreferences::Connection().proxySocks4Host, "Enter your proxy server");
}

TEST_F(Preferences, SavedValuesReadBackInTheirForms)
{
    {
        BCPreferences prefs;
        prefs.m_sortLists = 0;
        prefs.m_autoHideTime = 45;
        prefs.m_useContactListColor = 1;
        // Colour 7 is the contact list's own colour. It counts only together with the switch set
        // above, and GetContactListColor returns it after loading.
        prefs.SetColor(7, RGB(1, 2, 3));
        prefs.m_defaultMailer = 0;
        prefs.SetMailerPath("C:\\mail.exe");
        // There are two away texts, the saved one and the one in use. Save writes the saved one,
        // and Load puts it into use, so the text set on the next line is lost.
        prefs.SetSavedAwayMessage("gone fishing");
        prefs.SetAwayMessage("in use only");
        prefs.m_acceptUrgentInBusy = 0;
        // This and the servers version are given values other than their stored state, so that
        // finding them missing below shows that Save leaves them out.
        prefs.m_tipPosition = 9;
        prefs.m_serversVersion = 4;
        prefs.m_userType = 21;
        BCPreferences::Connection().connectionType = CONNECTION_PERMANENT;
        BCPreferences::Connection().socksVersion = 5;
        BCPreferences::SetSocksServer("proxy.local");
        BCPreferences::SetSocksPassword("never stored here");
        prefs.Save();
    }
    DWORD type = 0;
    // Switches are stored as the text "Yes" or "No", numbers as REG_DWORD, and the connection type
    // by its name.
    EXPECT_EQ(Raw(Prefs(), "Sort Lists", &type), "No");
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(Raw(Prefs(), "Auto Away"), "Yes");
    EXPECT_EQ(Raw(Prefs(), "Auto Hide Time", &type), Dword(45));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(Raw(Prefs(), "Away Message"), "gone fishing");
    EXPECT_EQ(Raw(Prefs(), "Connection Type"), "Permanent");
    EXPECT_EQ(Raw(Prefs(), "SocksVersion"), Dword(5));
    EXPECT_EQ(Raw(Prefs(), "Mailer Path"), "C:\\mail.exe");
    EXPECT_EQ(Raw(Prefs(), "Mailer CommandLine"), "<missing>") << "written only when set";
    EXPECT_EQ(Raw(Prefs(), "Random Name"), "");
    // Save does not write these; the tip position, the broadcast time and the statistics are
    // written by calls of their own.
    for (const char* unsaved : {"Tip Position", "Servers Version", "Quit Warning", "LastBroadcastTime", "Stats"})
        EXPECT_EQ(Raw(Prefs(), unsaved), "<missing>") << unsaved;
    // The SOCKS password was set before the save, so it must not turn up under either spelling.
    for (const char* secret : {"SocksPassword", "Socks Password", "Pop Password"})
        EXPECT_EQ(Raw(Prefs(), secret), "<missing>") << secret;

    // The connection settings outlive the first object. Without this reset the checks below could
    // pass on values left in memory.
    BCPreferences::Connection() = BCConnectionSettings();
    BCPreferences loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_sortLists, 0);
    EXPECT_EQ(loaded.m_autoHideTime, 45);
    EXPECT_EQ(loaded.GetContactListColor(), RGB(1, 2, 3));
    EXPECT_STREQ(loaded.m_mailerPath, "C:\\mail.exe");
    EXPECT_STREQ(loaded.m_awayText, "gone fishing");
    // Set before the save as m_acceptUrgentInBusy and read back as m_acceptUrgentInUse.
    EXPECT_EQ(loaded.m_acceptUrgentInUse, 0);
    EXPECT_EQ(loaded.m_userType, 21);
    EXPECT_EQ(BCPreferences::Connection().connectionType, CONNECTION_PERMANENT);
    EXPECT_EQ(BCPreferences::Connection().socksVersion, 5);
    EXPECT_STREQ(BCPreferences::Connection().socksServer, "proxy.local");
}

TEST_F(Preferences, ConnectionTypeIsDynamicOnlyByItsExactName)
{
    struct Case {
        const char* owner;    // null: not stored
        const char* defaults; // null: not stored
        // The type in memory before Load and after it: 10 for "Dynamic", 9 for "Permanent". Where
        // a value is stored, start is the opposite of loaded, so that only Load can have set it.
        int start, loaded;
        const char* saved;
    } cases[] = {
        {"Dynamic", nullptr, 9, 10, "Dynamic"},       {"dynamic", nullptr, 10, 9, "Permanent"},
        {"Permanent", "Dynamic", 10, 9, "Permanent"}, {nullptr, "Dynamic", 9, 10, "Dynamic"},
        {nullptr, nullptr, 9, 9, "Permanent"},
    };
    for (const auto& c : cases) {
        // Both keys are cleared for each row, or a row that stores nothing would read the value of
        // the row before.
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        DeleteRegTree(HKEY_CURRENT_USER, Defaults().c_str());
        // Makes the Prefs key exist even in rows that store no type, so that Load meets an owner
        // with preferences.
        Put(Prefs(), "Sort Lists", "Yes");
        if (c.owner)
            Put(Prefs(), "Connection Type", c.owner);
        if (c.defaults)
            Put(Defaults(), "Connection Type", c.defaults);
        BCPreferences::Connection().connectionType = c.start;
        BCPreferences prefs;
        prefs.Load();
        // "dynamic" in lower case loads as 9 and is then saved as "Permanent". With nothing stored
        // anywhere, the type in memory stays.
        EXPECT_EQ(BCPreferences::Connection().connectionType, c.loaded) << (c.owner ? c.owner : "-");
        prefs.Save();
        EXPECT_EQ(Raw(Prefs(), "Connection Type"), c.saved);
    }
}

TEST_F(Preferences, OwnerValuesWinOverDefaultPrefsAndTimeOutHasAFloor)
{
    struct Case {
        const char* name;
        DWORD owner, defaults; // 0: not stored
        int loaded;
    } timeouts[] = {
        {"too low", 10, 0, 30}, {"from defaults", 0, 200, 200}, {"neither", 0, 0, 120}, {"owner wins", 90, 200, 90}};
    for (const auto& c : timeouts) {
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        DeleteRegTree(HKEY_CURRENT_USER, Defaults().c_str());
        Put(Prefs(), "Sort Lists", "Yes");
        if (c.owner)
            Put(Prefs(), "FirewallTimeout", c.owner);
        if (c.defaults)
            Put(Defaults(), "FirewallTimeout", c.defaults);
        // Set anew for each row, since the connection settings are shared and would still hold the
        // last row's result.
        BCPreferences::Connection().firewallTimeout = 120;
        BCPreferences prefs;
        prefs.Load();
        EXPECT_EQ(BCPreferences::Connection().firewallTimeout, c.loaded) << c.name;
    }

    DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    // Stored in both places with opposite values, so the check below shows which one wins. The
    // other values are stored only in the defaults.
    Put(Prefs(), "Socks", "Yes");
    Put(Defaults(), "Socks", "No");
    Put(Defaults(), "SocksPort", 1081);
    // Two bytes wide on purpose: 0x101 cut to its low byte is 1.
    Put(Defaults(), "SocksAuthentication", 0x101);
    Put(Defaults(), "GiveStats", "No");
    // No "UserType" is stored, so it is put together from these two: 2 in the low bits and 5
    // shifted up by two, 2 | 20 = 22.
    Put(Defaults(), "OCC", 2);
    Put(Defaults(), "Where", 5);
    // Loses its last backslash on loading, as it does in SetDefaultFileDir.
    Put(Defaults(), "Receive Path", "D:\\Incoming\\");
    BCPreferences prefs;
    prefs.Load();
    EXPECT_EQ(BCPreferences::Connection().socks, 1);
    EXPECT_EQ(BCPreferences::Connection().socksPort, 1081);
    EXPECT_EQ(BCPreferences::Connection().socksAuthentication, 1) << "kept as its low byte";
    EXPECT_EQ(prefs.m_giveStats, 0);
    EXPECT_EQ(prefs.m_userType, 2 | 5 << 2);
    EXPECT_STREQ(prefs.m_defaultFileDir, "D:\\Incoming");
    prefs.Save();
    EXPECT_EQ(Raw(Prefs(), "UserType"), Dword(22)) << "saved with the next save";
}

TEST_F(Preferences, StatisticsBlockIs68BytesAndCountersAreCut)
{
    {
        BCPreferences prefs;
        prefs.Load();
        prefs.CountEvent(1);
        prefs.CountEvent(1);
        prefs.CountEventSecond(1);
        prefs.CountReceivedEvent(13);
        // Takes the time the event was begun and adds what has passed since. With the frozen clock
        // that is exactly 50 seconds; the session below gets 70 in the same way.
        prefs.AddEventTime(4, g_now - 50);
        prefs.CountChatSession();
        prefs.AddSessionTime(g_now - 70);
        // 70000 - 65536 = 4464, stored as the bytes 70 11.
        prefs.m_stats[10][STAT_RECEIVED] = 70000; // kept in memory, stored cut to 16 bits
        // 40000 fits in 16 bits but not in a signed 16-bit number, so it reads back as 40000 -
        // 65536 = -25536.
        prefs.m_stats[3][STAT_OPENED] = 40000;
        prefs.SaveStatistics();
    }
    std::string stats = Raw(Prefs(), "Stats");
    // 2 bytes, 4 for the reset time, 10 for each of the kinds 1 to 4 and 10, 6 for three received
    // counters and 6 for chat: 2 + 4 + 50 + 6 + 6 = 68.
    ASSERT_EQ(stats.size(), 68u);
    // All numbers are stored low byte first: 602c4060 is 0x60402c60, the frozen time 1614818400.
    // Each kind has three 16-bit counters and then 32-bit seconds. A change of order or width here
    // would make blocks already stored unreadable.
    EXPECT_EQ(Hex(stats), "7a00"
                          "602c4060"
                          "0200"
                          "0100"
                          "0000"
                          "00000000" // kind 1
                          "0000"
                          "0000"
                          "0000"
                          "00000000" // kind 2
                          "409c"
                          "0000"
                          "0000"
                          "00000000" // kind 3
                          "0000"
                          "0000"
                          "0000"
                          "32000000" // kind 4
                          "0000"
                          "0000"
                          "7011"
                          "00000000" // kind 10
                          "0100"
                          "0000"
                          "0000" // received 13, 14, 15
                          "0100"
                          "46000000"); // chat

    BCPreferences loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_stats[1][STAT_OPENED], 2);
    EXPECT_EQ(loaded.m_stats[3][STAT_OPENED], -25536) << "16-bit counters are sign-extended";
    EXPECT_EQ(loaded.m_stats[10][STAT_RECEIVED], 4464);
    EXPECT_EQ(loaded.m_stats[4][STAT_SECONDS], 50);
    EXPECT_EQ(loaded.m_chatSeconds, 70);
    EXPECT_EQ(loaded.m_statsResetTime, g_now);

    // The same block one byte short. Its counters are not read in part, so the opened count stays
    // 0 and not 2.
    WriteRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Stats", stats.data(), 67);
    BCPreferences shortBlock;
    shortBlock.Load();
    EXPECT_EQ(shortBlock.m_stats[1][STAT_OPENED], 0) << "a block of another length is ignored";
}

TEST_F(Preferences, WithoutGiveStatsNothingCountsAndTheBlockIsEmpty)
{
    BCPreferences prefs;
    prefs.Load();
    // Set after Load, which would otherwise set it from the stored values or the defaults.
    prefs.m_giveStats = 0;
    prefs.CountEvent(1);
    prefs.CountChatSession();
    prefs.AddEventTime(2, g_now - 10);
    EXPECT_EQ(prefs.m_stats[1][STAT_OPENED], 0);
    EXPECT_EQ(prefs.m_chatSessions, 0);
    EXPECT_EQ(Raw(Prefs(), "Stats"), "<missing>");
    // Set directly, past the counting methods, to show that FormatStatistics itself leaves the
    // counters out and does not rely on their being zero.
    prefs.m_stats[1][STAT_OPENED] = 5;
    ZCMemoryStream block;
    prefs.FormatStatistics(block);
    ASSERT_EQ(block.GetPosition(), 68);
    // The first two bytes are 0xff86, which is -122, where the block with statistics has 122. The
    // reset time is still written, and the other 62 bytes are zero.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(block.GetBuffer()), 68)), "86ff"
                                                                                "602c4060"
                                                                                    + std::string(124, '0'));
    EXPECT_EQ(prefs.UpdateActivityFlag(1, 0), 0) << "the byte stays 0";
}

TEST_F(Preferences, StatisticsAndVisibilityFallDueOnANewDay)
{
    BCPreferences prefs;
    prefs.Load();
    EXPECT_EQ(prefs.StatisticsDue(), 0);
    // Returns 1 when the call changes the flag and 0 when the flag was already set. The first
    // change also notes the time of the report.
    EXPECT_EQ(prefs.UpdateActivityFlag(1, 0), 1);
    EXPECT_EQ(prefs.UpdateActivityFlag(1, 0), 0);
    EXPECT_EQ(prefs.m_visibilityReportTime, g_now);
    EXPECT_EQ(prefs.ActivityReportDue(), 0);
    g_now += 23 * 3600 + 20 * 60 + 1; // just past midnight
    // g_now is only the test's own copy, so the clock has to be moved as well, in milliseconds.
    // From 00:40:00, 23:20:01 later is 00:00:01 of the next day: less than 24 hours, so it is the
    // date that counts.
    BCClock::Advance((23 * 3600 + 20 * 60 + 1) * 1000);
    EXPECT_EQ(prefs.StatisticsDue(), 1);
    // Asking uses the answer up: the first call on the new day gives 1, the second 0.
    EXPECT_EQ(prefs.ActivityReportDue(), 1);
    EXPECT_EQ(prefs.ActivityReportDue(), 0);
    // The reset time moves to the current day, so the statistics are no longer due.
    prefs.ResetStatistics();
    EXPECT_EQ(prefs.StatisticsDue(), 0);
}

TEST_F(Preferences, OwnerRecordPartFollowsTheStoredVersion)
{
    BCPreferences prefs;
    BCPreferences::SetSocksUserName("sam");
    BCPreferences::SetSocksPassword("pw");
    prefs.SetPopAccount("acct");
    // A null password is written as length 0 with no bytes after it.
    prefs.SetPopPassword(nullptr);
    prefs.SetPopServer("pop");
    prefs.m_securityLevel = 30;
    prefs.m_acceptOnlyFromList = 1;
    ZCMemoryStream s;
    prefs.Serialize(s, ZC_MODE_WRIT, 122);
    // Each string has a 16-bit length that counts its closing zero: "sam" is 04 00 and then four
    // bytes. The security level 30 is the single byte 1e, and the acceptance switch is a 32-bit 1.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(s.GetBuffer()), size_t(s.GetPosition()))), "0400"
                                                                                                 "73616d00"
                                                                                                 "0300"
                                                                                                 "707700"
                                                                                                 "0500"
                                                                                                 "6163637400"
                                                                                                 "0000"
                                                                                                 "0400"
                                                                                                 "706f7000"
                                                                                                 "1e"
                                                                                                 "01000000"
                                                                                                 "00000000");

    // The same bytes read as records of different versions. Fields that a version lacks are not
    // read and keep the value set before: 100 has none of the three, 101 has the SOCKS name, 107
    // also the mail account, 110 also the security level. New fields can therefore only be added
    // at the end and by version.
    struct Case {
        uint16_t version;
        const char* socksUser;
        const char* popAccount;
        uint8_t security;
    } cases[] = {{100, "old", "old", 10}, {101, "sam", "old", 10}, {107, "sam", "acct", 10}, {110, "sam", "acct", 30}};
    for (const auto& c : cases) {
        // The SOCKS name is shared by all objects, so a new BCPreferences would not bring it back
        // to "old".
        BCPreferences::SetSocksUserName("old");
        BCPreferences read;
        read.SetPopAccount("old");
        // The stream is read again from its start for each version.
        s.Seek(0);
        read.Serialize(s, ZC_MODE_READ, c.version);
        EXPECT_STREQ(BCPreferences::Connection().socksUserName, c.socksUser) << c.version;
        EXPECT_STREQ(read.m_popAccount, c.popAccount) << c.version;
        EXPECT_EQ(read.m_securityLevel, c.security) << c.version;
    }
}

TEST_F(Preferences, RestoreDefaultsLeavesMailConnectionAndStatisticsAlone)
{
    BCPreferences prefs;
    prefs.m_sortLists = 0;
    prefs.SetAwayMessage("x");
    prefs.SetWarning(WARN_SLEEP, 0);
    prefs.SetPopServer("mail.local");
    prefs.m_popCheck = 1;
    prefs.m_giveStats = 0;
    prefs.m_securityLevel = 20;
    BCPreferences::Connection().firewall = 1;
    // Every value above differs from its default, so each check shows whether SetDefaults touched
    // it. The display and warning settings go back; the mail, statistics, security and connection
    // ones stay.
    prefs.SetDefaults();
    EXPECT_EQ(prefs.m_sortLists, 1);
    EXPECT_STREQ(prefs.m_awayText, "User is currently away\r\nYou can leave him/her a messages");
    EXPECT_EQ(prefs.GetWarning(WARN_SLEEP), 1);
    EXPECT_STREQ(prefs.m_popServer, "mail.local");
    EXPECT_EQ(prefs.m_popCheck, 1);
    EXPECT_EQ(prefs.m_giveStats, 0);
    EXPECT_EQ(prefs.m_securityLevel, 20);
    EXPECT_EQ(BCPreferences::Connection().firewall, 1);

    struct Dir {
        const char* in;
        const char* out;
    } dirs[] = {{"c:\\", "c:"}, {"", ""}, {"D:\\a\\\\", "D:\\a\\"}, {"E:\\files", "E:\\files"}};
    for (const auto& d : dirs) {
        prefs.SetDefaultFileDir(d.in);
        EXPECT_STREQ(prefs.m_defaultFileDir, d.out) << d.in;
    }
}

TEST_F(Preferences, SettersWriteTheirValueAtOnce)
{
    BCPreferences prefs;
    // The first argument chooses between the "On" and "Off" warnings, the second is the new value.
    // Only the chosen one is written, so the other is still missing below.
    prefs.SetSendLaterWarning(1, 0);
    prefs.SetFileTransferWarning(0);
    prefs.SetBusyWarning(0);
    prefs.SetHistoryLastFirst(0);
    prefs.SetLastBroadcastTime(1234);
    prefs.SetTipPosition(3);
    // Save is not called in this test, so each value found here was written by its setter.
    EXPECT_EQ(Raw(Prefs(), "Send Later Warning On"), "No");
    EXPECT_EQ(Raw(Prefs(), "Send Later Warning Off"), "<missing>");
    EXPECT_EQ(Raw(Prefs(), "FT Warning"), "No");
    EXPECT_EQ(Raw(Prefs(), "DND Warning"), "No");
    EXPECT_EQ(Raw(Prefs(), "History Last First"), "No");
    EXPECT_EQ(Raw(Prefs(), "LastBroadcastTime"), Dword(1234));
    EXPECT_EQ(Raw(Prefs(), "Tip Position"), Dword(3));
    // Writes every warning at once, also the "Off" one that was not stored before.
    prefs.SetAllWarnings(1);
    EXPECT_EQ(Raw(Prefs(), "Send Later Warning Off"), "Yes");
    EXPECT_EQ(Raw(Prefs(), "FT Warning"), "Yes");

    Put(Prefs(), "Old Sockets", "Yes");
    // With "Yes" stored, the result follows the argument: 0 gives 0 and 1 gives 1.
    EXPECT_EQ(prefs.ReadOldSocketsFlag(0), 0);
    EXPECT_EQ(prefs.ReadOldSocketsFlag(1), 1);
    EXPECT_EQ(BCPreferences::Connection().oldSockets, 0) << "the setting itself is unchanged";
}

TEST_F(Preferences, TipsWaitForTheTipsFile)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // The process id in the name keeps test runs side by side from writing to the same file.
    std::string file = std::string(dir) + "kiv_tips_" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(file.c_str());
    // Stored before the object is made, because its constructor reads it.
    Put(Defaults(), "Tip Version", 4);
    {
        BCPreferences prefs; // reads the saved tip version
        EXPECT_EQ(g_tipVersion, 4);
        BCPreferences::AddTip(4, "old tip");
        EXPECT_EQ(g_pendingTips.GetCount(), 0) << "not above the saved version";
        // Both are above the saved version 4, so both are kept, in the order they came and without
        // being sorted.
        BCPreferences::AddTip(6, "six");
        BCPreferences::AddTip(5, "five");
        EXPECT_EQ(g_pendingTips.GetCount(), 2) << "no tips file yet";

        // Names the tips file. The next AddTip finds it and writes the waiting tips first, then
        // its own.
        Put(Defaults(), "Hintcast", file.c_str());
        BCPreferences::AddTip(7, "seven");
        EXPECT_EQ(g_pendingTips.GetCount(), 0);
    }
    // Binary mode, so that the line ends are compared exactly as they were written.
    FILE* f = fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char content[64] = {};
    // One byte is left unread, so the zeroed buffer always ends the string.
    fread(content, 1, sizeof content - 1, f);
    fclose(f);
    DeleteFileA(file.c_str());
    // Writing goes in order of arrival and raises the version each time: 6 is above 4 and is
    // written, 5 is not above 6 and is dropped, 7 is written.
    EXPECT_STREQ(content, "six\nseven\n") << "five came after six and is not above it";
    EXPECT_EQ(g_tipVersion, 7);
    EXPECT_EQ(Raw(Defaults(), "Tip Version"), Dword(7));
}

TEST_F(Preferences, ReconnectCountersFollowTheConnectionType)
{
    BCPreferences::Connection().connectionType = CONNECTION_DIALUP;
    // With 0 reconnecting is switched off: no delay is waiting and no attempt is counted.
    BCPreferences::ResetReconnectCounter(0);
    EXPECT_EQ(g_reconnectDelay, -1);
    EXPECT_EQ(BCPreferences::CountReconnectAttempt(), 0) << "switched off";
    BCPreferences::ResetReconnectCounter(1);
    int attempts = 0;
    // Each call counts one attempt and returns 0 when the round is full. The 30th call ends a
    // dial-up round, so the loop sees 29.
    while (BCPreferences::CountReconnectAttempt())
        ++attempts;
    EXPECT_EQ(attempts, 29) << "a dial-up round is 30";
    BCPreferences::Connection().connectionType = CONNECTION_PERMANENT;
    attempts = 0;
    // A permanent connection has a round of 50. The counter is not reset by the test in between,
    // so the full 49 show that a finished round starts again from the beginning.
    while (BCPreferences::CountReconnectAttempt())
        ++attempts;
    EXPECT_EQ(attempts, 49);

    // The delay depends on the attempts so far: 10 seconds up to a count of 9, two minutes from 10
    // on.
    g_reconnectCounter = 9;
    BCPreferences::SetReconnectDelay();
    EXPECT_EQ(g_reconnectDelay, 10000);
    g_reconnectCounter = 10;
    BCPreferences::SetReconnectDelay();
    EXPECT_EQ(g_reconnectDelay, 120000);
    // 120000 - 119500 leaves 500 ms. The next 500 ms use them up and return 1 just once, so a
    // single delay cannot start two reconnects.
    EXPECT_EQ(BCPreferences::ElapseReconnectDelay(119500), 0);
    EXPECT_EQ(BCPreferences::ElapseReconnectDelay(500), 1);
    EXPECT_EQ(BCPreferences::ElapseReconnectDelay(500), 0) << "nothing left to wait";
}

TEST_F(Preferences, WalksTheServersAndTakesUpdates)
{
    BCPreferences prefs;
    prefs.Load();
    // Load puts in a default server, which would shift the indexes below.
    prefs.m_servers.DeleteAll();
    for (const char* host : {"a", "b", "c"})
        prefs.m_servers.Add(new BCServerEntry(host, 4000, -1));
    // The walk is over when the next server would be this one. Starting at "a", two steps lead to
    // "c", and after "c" comes index 0 again.
    prefs.m_firstServerTried = 0;
    EXPECT_EQ(prefs.NextServer(), 0);
    EXPECT_EQ(prefs.AllServersTried(), 0);
    EXPECT_EQ(prefs.NextServer(), 0);
    EXPECT_STREQ(prefs.GetCurrentServer()->m_host, "c");
    EXPECT_EQ(prefs.AllServersTried(), 1);

    prefs.MoveCurrentServerTop();
    EXPECT_STREQ(prefs.m_servers.At(0)->m_host, "a") << "only with \"Move Server Top\"";
    prefs.m_moveServerTop = 1;
    prefs.MoveCurrentServerTop();
    // The current index follows the moved server, so "c" stays the current one at its new place.
    EXPECT_EQ(prefs.m_currentServer, 0);
    EXPECT_STREQ(prefs.m_servers.At(0)->m_host, "c");
    // The new order is stored at once, without a Save. The keys count from 1, so Server1 is index
    // 0.
    EXPECT_EQ(Raw(Prefs() + "\\Servers\\Server1", "Host"), "c");
    EXPECT_EQ(prefs.NextServer(), 0);
    EXPECT_EQ(prefs.NextServer(), 0);
    // From index 0 two steps reach index 2, the last; the third returns 1 because it goes back to
    // the start.
    EXPECT_EQ(prefs.NextServer(), 1) << "wrapped to the first";

    prefs.m_serversVersion = 5;
    // The last argument is the update's version. 5 is not above the list's version 5, so the entry
    // is refused; 6 is accepted, added at the end, and becomes the list's version.
    EXPECT_EQ(prefs.AddServerUpdate(BCServerEntry("old", 1, 5)), nullptr);
    BCServerEntry* added = prefs.AddServerUpdate(BCServerEntry("new", 4001, 6));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(prefs.m_servers.At(3), added);
    EXPECT_EQ(prefs.m_serversVersion, 6);
    // The first argument must be above the list's version, and 6 is not. With 7 the call finds the
    // entry that came with version 6 and raises the list to 7.
    EXPECT_EQ(prefs.TakeServerUpdate(6, 6), nullptr);
    EXPECT_EQ(prefs.TakeServerUpdate(7, 6), added);
    EXPECT_EQ(prefs.m_serversVersion, 7);
}

TEST_F(Preferences, ClientInfoWordCarriesSystemConnectionAndUserType)
{
    BCPreferences prefs;
    // The same in every row, yet it shows in the word only when statistics are given.
    prefs.m_userType = 0x15;
    struct Case {
        int osKind, connection, giveStats;
        uint16_t word;
    } cases[] = {
        {95, CONNECTION_PERMANENT, 0, 0x0000},
        {31, CONNECTION_PERMANENT, 0, 0x0001},
        {35, CONNECTION_DIALUP, 0, 0x000A},
        {4, CONNECTION_DIALUP, 1, 0x0003 | 0x8 | 0x10 | 0x15 << 5},
    };
    // The system kind is global, so it is put back for the tests that follow.
    int savedKind = g_osKind;
    for (const auto& c : cases) {
        g_osKind = c.osKind;
        BCPreferences::Connection().connectionType = c.connection;
        prefs.m_giveStats = c.giveStats;
        EXPECT_EQ(prefs.GetClientInfoWord(), c.word) << c.osKind;
    }
    g_osKind = savedKind;
}
