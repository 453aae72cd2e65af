// Settings from the service key: types, defaults, conditional values,
// departments and address rules.
#include "BCAddressRules.h"
#include "BCSettings.h"
#include "SearchText.h"
#include "ServerTestSupport.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A settings object read from the key as it stands.
std::unique_ptr<BCSettings> Read()
{
    auto s = std::make_unique<BCSettings>();
    s->ReadSettings(BuildServiceKeyPath());
    return s;
}

uint32_t Ip(int a, int b, int c, int d) { return uint32_t(a | b << 8 | c << 16 | d << 24); }

} // namespace

TEST(Settings, MissingValuesTakeTheirDefaultsOrStayUnset)
{
    ServiceKey key;
    key.Dword("UDP Listen Port", 4000);
    auto s = Read();
    EXPECT_EQ(s->udpListenPort, 4000u);
    EXPECT_EQ(s->connectString, nullptr);
    // The port alone isn't enough to run. The connect string is needed as well, and further down a
    // port of 0 refuses again although the string is there.
    EXPECT_FALSE(s->CanRun());
    EXPECT_STREQ(s->textSeparator, "'");
    EXPECT_EQ(s->proxyListenPort, 4500u);
    EXPECT_EQ(s->proxyRemotePort, 4000u);
    EXPECT_EQ(s->enableProxy, 0);
    EXPECT_EQ(s->enableHttpd, 0);
    EXPECT_EQ(s->getRegisterRequest, 0);
    EXPECT_STREQ(s->logDirectoryName, "");

    key.String("Connect String", "DSN=kiv");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_TRUE(s->CanRun());
    // Room for four characters and the terminator, so "DSN=kiv" has to be cut.
    char copy[5];
    s->CopyString(&BCSettings::connectString, copy, sizeof copy);
    EXPECT_STREQ(copy, "DSN="); // cut to the buffer
    key.Dword("UDP Listen Port", 0);
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_FALSE(s->CanRun());
}

// Switches are compared with exact case, so "yes" doesn't turn logging on. A number stored as text
// and a text stored as a number are both ignored, and no conversion is tried.
TEST(Settings, ValuesOfTheWrongTypeOrCaseCountAsMissing)
{
    ServiceKey key;
    key.String("Enable Logging", "yes");
    key.String("UDP Listen Port", "4000");
    key.Dword("Connect String", 7);
    key.String("Log Directory Name", "C:\\Logs\\");
    auto s = Read();
    EXPECT_EQ(s->enableLogging, 0);
    EXPECT_EQ(s->udpListenPort, 0u);
    EXPECT_EQ(s->connectString, nullptr);
    EXPECT_STREQ(s->logDirectoryName, "C:\\Logs"); // one trailing backslash goes

    // The default directory is looked up only when the log directory itself is missing.
    key.Delete("Log Directory Name");
    key.String("Default Log Directory Name", "D:\\Default");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_STREQ(s->logDirectoryName, "D:\\Default");
}

TEST(Settings, DependentValuesAreReadOnlyWhenTheirSwitchIsOn)
{
    ServiceKey key;
    key.String("Redirect", "No");
    key.String("Redirect Host", "elsewhere");
    key.String("Auto Open Log", "No");
    key.Dword("Open Log Period", 3);
    key.String("Log To File", "No");
    key.String("Log File Name", "Server");
    auto s = Read();
    // The host is in the key, but with its switch at "No" it isn't read at all and the field stays
    // null.
    EXPECT_EQ(s->redirectHost, nullptr);
    EXPECT_EQ(s->openLogPeriod, 0u);
    EXPECT_EQ(s->logFileName, nullptr);

    key.String("Redirect", "Yes");
    key.String("Auto Open Log", "Yes");
    key.String("Log To File", "Yes");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_STREQ(s->redirectHost, "elsewhere");
    EXPECT_EQ(s->openLogPeriod, 3u);
    EXPECT_STREQ(s->logFileName, "Server");
}

// The same object is read three times. A missing value gives 0 on the first read because nothing
// came before it, but after a "Yes" its removal changes nothing, so turning a switch off takes an
// explicit "No".
TEST(Settings, ARemovedValueKeepsWhatWasReadBefore)
{
    ServiceKey key;
    auto s = Read();
    EXPECT_EQ(s->getRegisterRequest, 0);
    key.String("Get Register Request", "Yes");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_EQ(s->getRegisterRequest, 1);
    key.Delete("Get Register Request");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_EQ(s->getRegisterRequest, 1);
}

TEST(Settings, WithoutTheParametersKeyOnlyTheGatewaySwitchIsReset)
{
    ServiceKey key;
    key.String("Enable Httpd", "Yes");
    key.Dword("UDP Listen Port", 4000);
    auto s = Read();
    ASSERT_EQ(s->enableHttpd, 1);
    // Removes just the Parameters subkey and leaves the service key itself. The port then survives
    // the next read, while the gateway switch falls back to 0.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Hubrin\\Parameters");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_EQ(s->enableHttpd, 0);
    EXPECT_EQ(s->udpListenPort, 4000u);
}

TEST(Settings, DepartmentsStopAtTheFirstGap)
{
    ServiceKey key;
    key.Dword("Version", 7, "Departments");
    key.String("Department", "Sales", "Departments\\Department1");
    key.Dword("Code", 10, "Departments\\Department1");
    key.String("Department", "Stores", "Departments\\Department3");
    key.Dword("Code", 30, "Departments\\Department3");
    // Department2 has a name but no code, which counts as a gap. The reader stops there and never
    // reaches the complete Department3.
    key.String("Department", "No code", "Departments\\Department2");
    auto s = Read();
    ASSERT_EQ(s->departments.GetCount(), 1);
    EXPECT_EQ(s->departments.GetListVersion(), 7);
    EXPECT_STREQ(s->departments.Get(0)->GetName(), "Sales");
    EXPECT_EQ(s->departments.Get(0)->GetCode(), 10);

    // A reload replaces the list as a whole.
    key.Dword("Code", 20, "Departments\\Department2");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_EQ(s->departments.GetCount(), 3);
}

TEST(Settings, DepartmentListSerialisesRoundTrip)
{
    BCDepartmentList list;
    list.SetListVersion(5);
    list.Add(10, "Sales");
    list.Add(-2, "Stores");
    ZCMemoryStream stream;
    list.Serialize(stream, ZC_MODE_WRIT);
    // Writing leaves the stream at its end; reading has to start from the beginning.
    stream.Seek(0);
    BCDepartmentList back;
    back.Serialize(stream, ZC_MODE_READ);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetListVersion(), 5);
    EXPECT_EQ(back.Get(1)->GetCode(), -2);
    EXPECT_STREQ(back.Get(1)->GetName(), "Stores");
}

// An address alone is stored with mask 0. The syntax is strict: exactly one space before the mask,
// nothing behind it, four numbers up to 255 with no surplus digits, and an address other than
// 0.0.0.0.
TEST(AddressRules, ParsesRulesAndSkipsEverythingElse)
{
    struct Case {
        const char* text;
        int ok;
        uint32_t address, mask;
    } cases[] = {
        {"10.0.0.0 255.0.0.0", 1, Ip(10, 0, 0, 0), Ip(255, 0, 0, 0)},
        {"10.1.2.3", 1, Ip(10, 1, 2, 3), 0},
        {"0.0.0.0", 0, 0, 0},
        {"10.1.2", 0, 0, 0},
        {"10.1.2.256", 0, 0, 0},
        {"10.1.2.3 255.255", 0, 0, 0},
        {"host.example", 0, 0, 0},
        {"10.1.2.3  255.0.0.0", 0, 0, 0},
        {"10.1.2.3 ", 0, 0, 0},
        {"0010.1.2.3", 0, 0, 0},
    };
    for (const Case& c : cases) {
        BCAddressRule rule{};
        EXPECT_EQ(ParseAddressRule(c.text, &rule), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rule.address, c.address) << c.text;
            EXPECT_EQ(rule.mask, c.mask) << c.text;
        }
    }
}

TEST(AddressRules, GrantRefusesMatchesAndNoGrantAdmitsOnlyThem)
{
    struct Case {
        const char* what;
        int grant;
        std::vector<BCAddressRule> rules;
        uint32_t address;
        int admitted;
    } cases[] = {
        {"no grant, no rules", 0, {}, Ip(127, 0, 0, 1), 0},
        {"grant, no rules", 1, {}, Ip(127, 0, 0, 1), 1},
        {"grant, 10/8 refuses 10.x", 1, {{Ip(10, 0, 0, 0), Ip(255, 0, 0, 0)}}, Ip(10, 9, 8, 7), 0},
        {"grant, 10/8 admits 11.x", 1, {{Ip(10, 0, 0, 0), Ip(255, 0, 0, 0)}}, Ip(11, 0, 0, 1), 1},
        {"single address matches itself", 1, {{Ip(10, 1, 2, 3), 0}}, Ip(10, 1, 2, 3), 0},
        {"single address only", 1, {{Ip(10, 1, 2, 3), 0}}, Ip(10, 1, 2, 4), 1},
        {"no grant admits a match", 0, {{Ip(10, 1, 2, 3), 0}}, Ip(10, 1, 2, 3), 1},
        {"address bits outside the mask match nothing", 1, {{Ip(10, 1, 0, 0), Ip(255, 0, 0, 0)}}, Ip(10, 1, 0, 0), 1},
    };
    for (const Case& c : cases) {
        BCAddressRules rules;
        rules.SetGrant(c.grant);
        rules.SetRules(c.rules);
        EXPECT_EQ(rules.IsAddressAdmitted(c.address), c.admitted) << c.what;
    }
}

TEST(AddressRules, AreReadFromTheValueNamesOfIpExcept)
{
    ServiceKey key;
    key.String("IP Grant", "No");
    // The rule is the name of the value; its data is empty and plays no part.
    key.String("127.0.0.1", "", "Parameters\\IP Except");
    key.String("10.0.0.0 255.0.0.0", "", "Parameters\\IP Except");
    key.String("not a rule", "", "Parameters\\IP Except");
    auto s = Read();
    EXPECT_EQ(s->addressRules.GetRules().size(), 2u);
    EXPECT_TRUE(s->IsAddressAdmitted(Ip(127, 0, 0, 1)));
    EXPECT_TRUE(s->IsAddressAdmitted(Ip(10, 3, 3, 3)));
    // With the grant at "No" the rules list who may come in, and this address matches neither of
    // the two.
    EXPECT_FALSE(s->IsAddressAdmitted(Ip(192, 0, 2, 1)));

    // Without "IP Grant" everybody is admitted but the rules stay.
    key.Delete("IP Grant");
    s->ReadSettings(BuildServiceKeyPath());
    EXPECT_EQ(s->addressRules.GetGrant(), 1);
    EXPECT_EQ(s->addressRules.GetRules().size(), 2u);
    EXPECT_FALSE(s->IsAddressAdmitted(Ip(127, 0, 0, 1)));
}

TEST(SearchText, LowersAsciiLettersAndCutsToTheBuffer)
{
    struct Case {
        const char* text;
        int size;
        const char* expected;
    } cases[] = {
        {"McKay O'Neil", 32, "mckay o'neil"},
        {"ABCDEF", 4, "abc"},
        {"\xC4rger", 16, "\xC4rger"},
        {nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with text in it, so the null case passes only if an empty string is
        // really written. The size counts the terminator: with 4, "ABCDEF" gives "abc".
        char out[32] = "x";
        LowerCaseText(c.text, out, c.size);
        EXPECT_STREQ(out, c.expected);
    }
}
