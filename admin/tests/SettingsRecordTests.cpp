// The server and administrator records against the real registry: every
// value written and read back, the groups that keep old values, the
// inverted and defaulted values, departments, IP rules and EscapeSqlText.
#include "AdminTestKit.h"
#include "BCAdminSettings.h"
#include "BCServerSettings.h"
#include "PasswordDigest.h"
#include <gtest/gtest.h>
#include <sddl.h>
#include <cstring>

namespace {

// Fills a settings record, writes it to the registry and reads it into a fresh record, so that a
// value passes only if both directions agree on its name and form. The raw values are also seeded
// and read through the fixture's key, which shows what the record leaves alone, inverts or
// defaults. Tests on the fixture share that one service key, and several remove it midway to start
// from nothing. The plain tests at the IP rule text, the SQL escaping and the department codes
// work on objects in memory and never use the fixture.
std::string Str(const char* s) { return s ? s : "<null>"; }

class SettingsRecord : public testing::Test {
protected:
    ScopedServiceKey m_key;
};

// Gives each field it sets a value of its own, so that two fields swapped between writing and
// reading would show. A new setting needs a line here and a matching check in
// EveryServerValueComesBackAsWritten.
void FillEverything(BCServerSettings& s)
{
    SetSettingText(&s.address, "1 Main St");
    SetSettingText(&s.city, "Springfield");
    SetSettingText(&s.state, "IL");
    SetSettingText(&s.company, "Orvelline");
    SetSettingText(&s.web, "http://intra.example");
    s.zip = 62701;
    s.country = 107;
    s.copyDetails = true;
    SetSettingText(&s.connectString, "DRIVER=SQLite3;Database=/tmp/k.db");
    SetSettingText(&s.textSeparator, "`");
    s.udpListenPort = 4010;
    s.redirect = true;
    SetSettingText(&s.redirectHost, "other.host");
    s.redirectPort = 4020;
    s.enableLogging = true;
    s.autoOpenLog = true;
    s.openLogPeriod = 3;
    s.openLogSize = 12;
    s.logToFile = true;
    SetSettingText(&s.logFileName, "Kiv");
    SetSettingText(&s.logDirectory, "C:\\logs");
    // Three separate bits, 1 + 16 + 128, which must come back together as 145.
    s.logType = 1 | 16 | 128;
    // Stored the other way round: false here becomes "Yes" under "Get Register Request".
    s.refuseRegistrations = false;
    SetSettingText(&s.registerNotice, "Welcome");
    s.enableProxy = true;
    s.proxyListenPort = 4501;
    SetSettingText(&s.proxyRemoteHost, "relay.example");
    s.proxyRemotePort = 4002;
    s.enableHttpd = true;
    s.departments.Add(3, "Sales");
    s.departments.Add(9, "Works");
    s.departments.SetListVersion(5);
    s.ipRules.Append(new BCIpRule{ParseIpAddress("10.0.0.0"), ParseIpAddress("255.0.0.0")});
    // Rules are read back only when an "IP Grant" value exists, so writing "No" here is also what
    // lets the rule above return.
    s.ipGrant = false;
}

} // namespace

TEST_F(SettingsRecord, EveryServerValueComesBackAsWritten)
{
    BCServerSettings out;
    FillEverything(out);
    out.WriteToRegistry();

    // A second record, so that nothing left in the first can pass for a value read from the
    // registry.
    BCServerSettings in;
    in.ReadFromRegistry();
    EXPECT_EQ(Str(in.address), "1 Main St");
    EXPECT_EQ(Str(in.city), "Springfield");
    EXPECT_EQ(Str(in.state), "IL");
    EXPECT_EQ(Str(in.company), "Orvelline");
    EXPECT_EQ(Str(in.web), "http://intra.example");
    EXPECT_EQ(in.zip, 62701);
    EXPECT_EQ(in.country, 107);
    EXPECT_TRUE(in.copyDetails);
    EXPECT_EQ(Str(in.connectString), "DRIVER=SQLite3;Database=/tmp/k.db");
    EXPECT_EQ(Str(in.textSeparator), "`");
    EXPECT_EQ(in.udpListenPort, 4010u);
    EXPECT_TRUE(in.redirect);
    EXPECT_EQ(Str(in.redirectHost), "other.host");
    EXPECT_EQ(in.redirectPort, 4020u);
    EXPECT_TRUE(in.enableLogging);
    EXPECT_TRUE(in.autoOpenLog);
    EXPECT_EQ(in.openLogPeriod, 3u);
    EXPECT_EQ(in.openLogSize, 12u);
    EXPECT_TRUE(in.logToFile);
    EXPECT_EQ(Str(in.logFileName), "Kiv");
    EXPECT_EQ(Str(in.logDirectory), "C:\\logs");
    EXPECT_EQ(in.logType, 145u);
    EXPECT_FALSE(in.refuseRegistrations);
    EXPECT_EQ(Str(in.registerNotice), "Welcome");
    EXPECT_TRUE(in.enableProxy);
    EXPECT_EQ(in.proxyListenPort, 4501u);
    EXPECT_EQ(Str(in.proxyRemoteHost), "relay.example");
    EXPECT_EQ(in.proxyRemotePort, 4002u);
    EXPECT_TRUE(in.enableHttpd);
    // Fatal, because the checks below index entry 1 and would reach past a shorter list.
    ASSERT_EQ(in.departments.GetCount(), 2);
    EXPECT_EQ(in.departments.Get(1)->GetCode(), 9);
    EXPECT_EQ(Str(in.departments.Get(1)->GetName()), "Works");
    EXPECT_EQ(in.departments.GetListVersion(), 5);
    EXPECT_FALSE(in.ipGrant);
    ASSERT_EQ(in.ipRules.GetCount(), 1);
    EXPECT_EQ(in.ipRules[0]->mask, ParseIpAddress("255.0.0.0"));
    // Switches are the texts the server reads.
    EXPECT_EQ(m_key.Read("Redirect"), "Yes");
    EXPECT_EQ(m_key.Read("IP Grant"), "No");
    EXPECT_EQ(m_key.Read("Get Register Request"), "Yes");
}

// The key that holds the connect string admits the administrators and the
// system account only, whatever its parent grants.
TEST_F(SettingsRecord, TheParametersKeyGetsThePipesAccessList)
{
    BCServerSettings s;
    FillEverything(s);
    s.WriteToRegistry();
    HKEY key = nullptr;
    // READ_CONTROL is the one right needed to read the access list; the key's values are not read
    // through this handle.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, GetParametersKeyPath(), 0, READ_CONTROL, &key), ERROR_SUCCESS);
    char buffer[1024];
    DWORD size = sizeof buffer;
    // The descriptor is copied into the buffer, and the acl pointer taken below points into it.
    // The key can therefore be closed at once, but the buffer must outlive each use of acl.
    ASSERT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(buffer, &present, &acl, &defaulted));
    // A descriptor can report a list as present and still give a null one, which would admit
    // everyone, so both are required.
    ASSERT_TRUE(present && acl);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(buffer, &control, &revision));
    // A protected list takes no inheritable entries from the parent key; without this bit, the two
    // entries counted below could be joined by others later.
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    ASSERT_EQ(acl->AceCount, 2);
    std::string sids;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        char* text = nullptr;
        // SidStart is the first word of a SID stored inside the entry, so its address serves as
        // the SID. The text is allocated by the call and has to go back through LocalFree.
        ASSERT_TRUE(ConvertSidToStringSidA(&ace->SidStart, &text));
        sids += std::string(sids.empty() ? "" : " ") + text;
        LocalFree(text);
    }
    // The well-known SIDs of the built-in Administrators group and of Local System. The comparison
    // fixes their order too, so adding the entries the other way round would fail.
    EXPECT_EQ(sids, "S-1-5-32-544 S-1-5-18");
    // The values are there for the server to read.
    EXPECT_EQ(m_key.Read("Connect String"), "DRIVER=SQLite3;Database=/tmp/k.db");
}

TEST_F(SettingsRecord, GroupsSwitchedOffKeepTheirOldRegistryValues)
{
    // Old values that differ from what the record holds or is given below, so an unwanted write
    // would be noticed. Read gives numbers back with a leading "#", which is why 2 is expected as
    // "#2".
    m_key.Number("Open Log Period", 2);
    m_key.Number("Open Log Size", 7);
    m_key.Text("Log File Name", "Old");
    m_key.Number("Log Type", 5);
    m_key.Text("Redirect Host", "old.host");
    m_key.Number("Proxy Listen Port", 4999);

    BCServerSettings s;
    s.enableLogging = false;
    // Belongs to the logging group, so with logging off even this true is not written, and the
    // value is still missing at the end.
    s.autoOpenLog = true;
    s.openLogPeriod = 0;
    s.redirect = false;
    SetSettingText(&s.redirectHost, "new.host");
    s.WriteToRegistry();

    EXPECT_EQ(m_key.Read("Enable Logging"), "No");
    EXPECT_EQ(m_key.Read("Redirect"), "No");
    for (auto [name, old] : {std::pair{"Open Log Period", "#2"},
                             {"Open Log Size", "#7"},
                             {"Log File Name", "Old"},
                             {"Log Type", "#5"},
                             {"Redirect Host", "old.host"},
                             {"Proxy Listen Port", "#4999"}})
        EXPECT_EQ(m_key.Read(name), old) << name;
    EXPECT_EQ(m_key.Read("Auto Open Log"), "<missing>");
}

TEST_F(SettingsRecord, ReadingAppliesTheInvertedSwitchDefaultsAndTrimming)
{
    struct Case {
        const char* registerRequest; // null: missing
        bool refuse;
    };
    // Only the exact text "Yes" opens registration. "No", a missing value and the lower-case "yes"
    // all end in refusal.
    for (Case c : {Case{"No", true}, Case{"Yes", false}, Case{nullptr, true}, Case{"yes", true}}) {
        // Each round starts without a key; otherwise the missing case would find the "Yes" left by
        // the round before it.
        ScopedServiceKey::Remove();
        if (c.registerRequest)
            m_key.Text("Get Register Request", c.registerRequest);
        // The trailing backslash is cut when read, so "C:\\logs\\" arrives as "C:\\logs".
        m_key.Text("Log Directory Name", "C:\\logs\\");
        BCServerSettings s;
        s.ReadFromRegistry();
        EXPECT_EQ(s.refuseRegistrations, c.refuse) << Str(c.registerRequest);
        EXPECT_EQ(Str(s.logDirectory), "C:\\logs");
        EXPECT_EQ(Str(s.textSeparator), "'");
        EXPECT_EQ(Str(s.proxyRemoteHost), "localhost");
        EXPECT_EQ(s.proxyListenPort, 4500u);
        EXPECT_EQ(s.proxyRemotePort, 4000u);
        EXPECT_FALSE(s.enableHttpd);
    }
    // The default directory stands in for a missing one; neither gives "".
    ScopedServiceKey::Remove();
    m_key.Text("Default Log Directory Name", "D:\\srv\\");
    BCServerSettings fallback;
    fallback.ReadFromRegistry();
    EXPECT_EQ(Str(fallback.logDirectory), "D:\\srv");
    ScopedServiceKey::Remove();
    BCServerSettings none;
    none.ReadFromRegistry();
    EXPECT_EQ(Str(none.logDirectory), "");
    EXPECT_EQ(none.departments.GetListVersion(), 0);
}

TEST_F(SettingsRecord, MissingIpGrantAdmitsEveryoneAndIgnoresStoredRules)
{
    // A rule is kept in the name of a value, and the number stored under it carries nothing. A
    // name holds an address, or an address and a mask parted by a space.
    m_key.Number("10.0.0.0 255.0.0.0", 0, "Parameters\\IP Except");
    m_key.Number("192.168.1.5", 0, "Parameters\\IP Except");
    BCServerSettings s;
    s.ReadFromRegistry();
    EXPECT_TRUE(s.ipGrant);
    EXPECT_EQ(s.ipRules.GetCount(), 0);

    // With the switch present, the same stored names count. The record is read a second time and
    // holds two rules, not the three names now in the key.
    m_key.Text("IP Grant", "Yes");
    m_key.Number("not a rule", 0, "Parameters\\IP Except");
    s.ReadFromRegistry();
    EXPECT_EQ(s.ipRules.GetCount(), 2); // the malformed name is skipped
}

TEST_F(SettingsRecord, IpRulesAreStoredAsValueNamesAndTheKeyIsReplaced)
{
    // A rule from before, absent from the record; it must be gone after the write, since the key
    // is replaced and not added to.
    m_key.Number("1.2.3.4", 0, "Parameters\\IP Except");
    BCServerSettings s;
    s.ipGrant = true;
    s.ipRules.Append(new BCIpRule{ParseIpAddress("10.0.0.0"), ParseIpAddress("255.0.0.0")});
    // A zero mask stands for a single address and is left out of the value name.
    s.ipRules.Append(new BCIpRule{ParseIpAddress("192.168.1.5"), 0});
    s.WriteToRegistry();
    EXPECT_EQ(m_key.ValueNames("Parameters\\IP Except"), "10.0.0.0 255.0.0.0|192.168.1.5");

    // Empties the list, so the next write has no rules to store. The key itself must still be
    // there, only without values.
    DeleteIpRules(s.ipRules);
    s.WriteToRegistry();
    EXPECT_TRUE(m_key.KeyExists("Parameters\\IP Except"));
    EXPECT_EQ(m_key.ValueNames("Parameters\\IP Except"), "");
}

TEST(IpRuleText, ParsesOnlyFourBytesAndFormatsFromTheLowByte)
{
    struct Case {
        const char* text;
        uint32_t address, mask; // address 0: refused
    };
    const Case cases[] = {
        {"192.168.1.5", 0x0501A8C0, 0},
        {"10.0.0.0 255.0.0.0", 0x0000000A, 0x000000FF},
        {"0.0.0.255", 0xFF000000, 0},
        {"300.1.1.1", 0, 0},
        {"1.256.1.1", 0, 0},
        {"1.2.3", 0, 0},
        {"1.2.3.4.5", 0, 0},
        {"a.b.c.d", 0, 0},
        {"", 0, 0},
        {"1.2.3.4 255.255.999.0", 0, 0},
    };
    for (const Case& c : cases) {
        BCIpRule rule;
        uint32_t result = rule.Parse(c.text);
        EXPECT_EQ(rule.address, c.address) << c.text;
        EXPECT_EQ(rule.mask, c.mask) << c.text;
        EXPECT_EQ(result != 0, c.address != 0) << c.text;
        if (c.address) {
            // The longest text is two addresses of 15 characters with a space between, 32 bytes
            // with the terminator.
            char back[40];
            rule.Format(back);
            EXPECT_STREQ(back, c.text);
        }
    }
    // Starts as "x", so a call that left the buffer untouched for address 0 would fail the check.
    char empty[16] = "x";
    FormatIpAddress(0, empty);
    EXPECT_STREQ(empty, "");
}

TEST(EscapeSqlText, DoublesTheSeparatorLowerCasesAndFitsWhole)
{
    struct Case {
        const char* separator;
        const char* source;
        int size;
        const char* expected;
    };
    // The size counts the terminator. "ab'cd" in 5 bytes gives ab'' and a zero; in 4 bytes the
    // doubled quote no longer fits, so it is dropped whole and the copy ends there, although the c
    // alone would have had room. Half a pair would leave an open quote in the SQL text. With
    // another separator the apostrophe is an ordinary character.
    const Case cases[] = {
        {"'", "Rock'n Roll", 100, "rock''n roll"},
        {"'", "ab'cd", 5, "ab''"},
        {"'", "ab'cd", 4, "ab"},
        {"'", "", 100, ""},
        {"'", "ABC", 3, "ab"},
        {"`", "It's `x`", 100, "it's ``x``"},
    };
    for (const Case& c : cases) {
        BCServerSettings s;
        SetSettingText(&s.textSeparator, c.separator);
        char out[100];
        // A filled buffer keeps a lucky zero from hiding a missing terminator.
        memset(out, 'z', sizeof out);
        s.EscapeSqlText(c.source, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.source << " size " << c.size;
        EXPECT_LT(int(strlen(out)), c.size);
    }
}

TEST_F(SettingsRecord, DepartmentsRenumberFromGapsAndGetNewCodes)
{
    const char* sub = "Departments\\Department";
    // Number 3 is left out on purpose. Reading stops at the first gap, so departments 1 and 2 are
    // taken and 4 is not, which gives the count of 2 below.
    for (int n : {1, 2, 4}) {
        std::string key = std::string(sub) + std::to_string(n);
        m_key.Text("Department", ("D" + std::to_string(n)).c_str(), key.c_str());
        m_key.Number("Code", DWORD(n * 10), key.c_str());
    }
    m_key.Number("Version", 3, "Departments");
    BCServerSettings s;
    s.ReadFromRegistry();
    ASSERT_EQ(s.departments.GetCount(), 2);
    EXPECT_EQ(s.departments.GetListVersion(), 3);
    // Writing stores what the list holds, so the department behind the gap loses its key.
    s.WriteToRegistry();
    EXPECT_EQ(m_key.Read("Department", "Departments\\Department2"), "D2");
    EXPECT_FALSE(m_key.KeyExists("Departments\\Department4"));
    EXPECT_FALSE(m_key.KeyExists("Departments\\Department3"));

    // Two new departments follow the highest code, in list order.
    s.departments.Add(0, "New A");
    s.departments.Add(0, "New B");
    s.departments.AssignCodes();
    EXPECT_EQ(s.departments.Get(2)->GetCode(), 21);
    EXPECT_EQ(s.departments.Get(3)->GetCode(), 22);
    EXPECT_EQ(s.departments.GetListVersion(), 4);
    // Room for the length of 7 passed below and a terminator; "Unknown" fills it exactly.
    char name[8];
    s.departments.NameOf(name, 7, 22);
    EXPECT_STREQ(name, "New B");
    s.departments.NameOf(name, 7, 99);
    EXPECT_STREQ(name, "Unknown");
    s.departments.NameOf(name, 3, 10);
    EXPECT_STREQ(name, "D1"); // at most length characters
}

TEST(DepartmentCodes, PastTheHighestCodeTheLowestFreeOneIsTaken)
{
    BCDepartmentList list;
    // One below the largest int. Counting on from here is not done; the search starts from the
    // bottom instead, where 1 is taken, so A gets 2 and B gets 3.
    list.Add(0x7FFFFFFE, "Top");
    list.Add(1, "One");
    list.Add(0, "A");
    list.Add(0, "B");
    list.AssignCodes();
    EXPECT_EQ(list.Get(2)->GetCode(), 2);
    EXPECT_EQ(list.Get(3)->GetCode(), 3);

    // With no code in use, numbering starts at 1, as 0 means unassigned.
    BCDepartmentList empty;
    empty.Add(0, "First");
    empty.AssignCodes();
    EXPECT_EQ(empty.Get(0)->GetCode(), 1);
}

TEST_F(SettingsRecord, AdministratorValuesWithADigestForThePassword)
{
    BCAdminSettings out;
    SetSettingText(&out.smtpServer, "mail.example");
    SetSettingText(&out.adminEmail, "admin@example");
    // The record keeps a digest from this point on, so the text of the password never reaches the
    // registry through it.
    ASSERT_EQ(out.SetPassword("s3cret"), 1);
    SetSettingText(&out.passwordHint, "the usual");
    SetSettingText(&out.emailNotice, "Your number follows");
    SetSettingText(&out.disableMessage, "Gone");
    ASSERT_EQ(SaveAdminSettings(out), 1);

    // The disable message was set above, yet saving leaves it out of this value.
    EXPECT_EQ(m_key.Read("Disable Msg"), "<missing>");
    EXPECT_EQ(m_key.Read("Email Notice Subject"), "<missing>"); // never set, not written
    BCAdminSettings in;
    in.ReadFromRegistry();
    EXPECT_EQ(Str(in.smtpServer), "mail.example");
    EXPECT_EQ(Str(in.adminEmail), "admin@example");
    EXPECT_EQ(Str(in.passwordHint), "the usual");
    EXPECT_EQ(Str(in.emailNotice), "Your number follows");
    // The subject was missing from the registry, so this text is the default that reading fills
    // in.
    EXPECT_EQ(Str(in.emailNoticeSubject), "Kiv Registration");
    EXPECT_TRUE(IsPasswordDigest(in.password));
    EXPECT_EQ(VerifyPasswordDigest("s3cret", in.password), 1);
    EXPECT_EQ(std::string(in.password).find("s3cret"), std::string::npos);
    EXPECT_TRUE(in.HasPassword());

    // An empty password clears the stored one. A third record reads the registry afresh, because
    // asking the record just changed would not show that the old digest is gone there.
    in.SetPassword("");
    SaveAdminSettings(in);
    BCAdminSettings cleared;
    cleared.ReadFromRegistry();
    EXPECT_FALSE(cleared.HasPassword());
}
