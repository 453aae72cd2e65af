// The firewall wizard on the X display: the path through its pages, what
// each "Next >" stores, the port-range checks, and the live test's steps
// with the connect, listener, test and failure answers.
#include "BCFirewallWizard.h"
#include "ClientMessages.h"
#include "PendingRequests.h"
#include "PrefsDialogIds.h"
#include "PrefsTestSupport.h"

using namespace guidriver;

namespace {

// Drives the wizard with window messages and reads the outcome from the shared connection
// settings, the key of the shown page, and the recorded boxes and calls. The settings outlive each
// wizard, so SetUp writes a known start before every test. Open creates the modeless wizard that
// Page, Next, Back and Shown work on, and so has to come before them.
class FirewallWizard : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        // The settings are static, so a value left by one test would reach the next. With socks at
        // 0 the type page opens on its choice without a proxy.
        BCConnectionSettings& c = BCPreferences::Connection();
        c.socks = 0;
        c.socksVersion = 4;
        c.useFirewallTimeout = 0;
        c.firewallTimeout = 120;
        c.useFirewallRangePorts = 0;
        c.firewallFromPort = 2000;
        c.firewallToPort = 4000;
        c.socksAuthentication = 0;
        // Null takes the texts of an earlier test away, so a later match can only come from what
        // the pages stored.
        BCPreferences::SetSocksServer(nullptr);
        BCPreferences::SetSocksUserName(nullptr);
        BCPreferences::SetSocksPassword(nullptr);
    }
    HWND Open()
    {
        m_wizard = new BCFirewallWizard(g_owner, nullptr);
        EXPECT_TRUE(m_wizard->CreateModeless(IDD_FIREWALL_WIZARD));
        m_wizard->ShowWindow(SW_SHOWNORMAL);
        Pump();
        return Keep(m_wizard->GetSafeHwnd());
    }
    HWND Page(int key) { return m_wizard->GetPageByKey(key)->GetSafeHwnd(); }
    void Next() { Press(m_wizard->GetSafeHwnd(), IDC_FW_NEXT); }
    void Back() { Press(m_wizard->GetSafeHwnd(), IDC_FW_BACK); }
    int32_t Shown() const { return m_wizard->GetCurrentKey(); }

    BCFirewallWizard* m_wizard = nullptr;
};

// BM_CLICK makes the button notify its page as a real click does, so the page's enabling code runs
// too; setting only the check state would skip it.
void Choose(HWND page, int radio) { ::SendMessageA(::GetDlgItem(page, radio), BM_CLICK, 0, 0); }

} // namespace

// Follows one wizard through all its branches, going back between them, so each branch starts with
// what the one before it stored. This shows that a page overwrites old values and that Back
// returns along the path taken.
TEST_F(FirewallWizard, EachPathStoresItsPagesAndComesBack)
{
    HWND h = Open();
    ASSERT_EQ(Shown(), IDD_FIREWALL_TYPE);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_FW_BACK)));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_FW_NEXT)));
    EXPECT_TRUE(Checked(Page(IDD_FIREWALL_TYPE), IDC_FW_NO_SOCKS));
    CaptureScreenshot(h, "firewall_268");
    // No proxy, a time-out, the dynamic ports.
    HWND type = Page(IDD_FIREWALL_TYPE);
    SetCheck(type, IDC_FW_USE_TIMEOUT, true);
    ::SetDlgItemTextA(type, IDC_FW_TIMEOUT, "29");
    Next();
    // A time-out of 29 is refused with a box and the page stays. The value 300 below is accepted
    // and stored.
    EXPECT_NE(TakeBoxes().at(0).find("Time Out"), std::string::npos);
    EXPECT_EQ(Shown(), IDD_FIREWALL_TYPE);
    ::SetDlgItemTextA(type, IDC_FW_TIMEOUT, "300");
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_PORTS);
    BCConnectionSettings& c = BCPreferences::Connection();
    EXPECT_EQ(c.useFirewallTimeout, 1);
    EXPECT_EQ(c.firewallTimeout, 300);
    EXPECT_TRUE(Checked(Page(IDD_FIREWALL_PORTS), IDC_FW_DYNAMIC));
    EXPECT_FALSE(IsEnabled(::GetDlgItem(Page(IDD_FIREWALL_PORTS), IDC_FW_FROM)));
    CaptureScreenshot(h, "firewall_1577");
    // A proxy setting is planted behind the wizard's back. Only if the ports page writes socks
    // itself can the 0 expected below come out.
    c.socks = 1;
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_CHECK);
    EXPECT_EQ(c.socks, 0);
    EXPECT_EQ(c.useFirewallRangePorts, 0);
    // The check page is the end of the path: Next is off, and the closing button reads Done until
    // Back turns it into Close again.
    EXPECT_EQ(TextOf(h, IDCANCEL), "Done");
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_FW_NEXT)));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_FW_BACK)));
    CaptureScreenshot(h, "firewall_1578");
    Back();
    EXPECT_EQ(Shown(), IDD_FIREWALL_PORTS);
    EXPECT_EQ(TextOf(h, IDCANCEL), "Close");
    Back();
    EXPECT_EQ(Shown(), IDD_FIREWALL_TYPE);
    // Clearing the time-out stores it off.
    SetCheck(type, IDC_FW_USE_TIMEOUT, false);
    Choose(type, IDC_FW_SOCKS5);
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_SOCKS5);
    EXPECT_EQ(c.useFirewallTimeout, 0);
    // The stored time-out falls from 300 to 0 when the box is unchecked; it doesn't keep its last
    // value.
    EXPECT_EQ(c.firewallTimeout, 0);
    // SOCKS5 with authentication, then without: the texts stay.
    HWND socks5 = Page(IDD_FIREWALL_SOCKS5);
    ::SetDlgItemTextA(socks5, IDC_FW_HOST, "  127.0.0.1");
    ::SetDlgItemTextA(socks5, IDC_FW_PORT, "1080");
    SetCheck(socks5, IDC_FW_AUTH, true);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(socks5, IDC_FW_USER)));
    EXPECT_EQ(::SendDlgItemMessageA(socks5, IDC_FW_USER, EM_GETLIMITTEXT, 0, 0), 255);
    ::SetDlgItemTextA(socks5, IDC_FW_USER, "kivsocks");
    ::SetDlgItemTextA(socks5, IDC_FW_PASSWORD, "pass word");
    CaptureScreenshot(h, "firewall_1575");
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_CHECK);
    EXPECT_EQ(c.socks, 1);
    EXPECT_EQ(c.socksVersion, 5);
    EXPECT_EQ(c.socksPort, 1080);
    // The host was entered with two leading blanks, which are trimmed before it is stored.
    EXPECT_STREQ(c.socksServer, "127.0.0.1");
    EXPECT_EQ(c.socksAuthentication, 1);
    EXPECT_STREQ(c.socksUserName, "kivsocks");
    EXPECT_STREQ(c.socksPassword, "pass word");
    Back();
    // Back leads from the check page to the SOCKS5 page and not to the ports page, so the wizard
    // goes by the chosen type.
    EXPECT_EQ(Shown(), IDD_FIREWALL_SOCKS5);
    SetCheck(socks5, IDC_FW_AUTH, false);
    Next();
    EXPECT_EQ(c.socksAuthentication, 0);
    // Only the authentication flag is cleared; the name stays stored for the next time it is
    // switched on.
    EXPECT_STREQ(c.socksUserName, "kivsocks");
    Back();
    Back();
    // SOCKS4 through a mapped port; a host with a blank is refused.
    Choose(type, IDC_FW_SOCKS4);
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_SOCKS4);
    HWND socks4 = Page(IDD_FIREWALL_SOCKS4);
    CaptureScreenshot(h, "firewall_1576");
    Choose(socks4, IDC_FW_MAPPED);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(socks4, IDC_FW_PROXY_HOST)));
    ::SetDlgItemTextA(socks4, IDC_FW_HOST, "socks host");
    ::SetDlgItemTextA(socks4, IDC_FW_PROXY_HOST, "udp.example");
    ::SetDlgItemTextA(socks4, IDC_FW_PROXY_PORT, "40000");
    Next();
    // One box comes up although the proxy port 40000 is wrong as well: the host is checked first
    // and its failure ends the check.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"A server address can't contain blanks or control characters."});
    ::SetDlgItemTextA(socks4, IDC_FW_HOST, "socks.example");
    Next();
    // With the host corrected, the check gets as far as the port and refuses 40000. The value 4000
    // then passes.
    EXPECT_NE(TakeBoxes().at(0).find("Proxy Port"), std::string::npos);
    ::SetDlgItemTextA(socks4, IDC_FW_PROXY_PORT, "4000");
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_CHECK);
    EXPECT_EQ(c.socksVersion, 4);
    EXPECT_EQ(c.useProxySocks4, 1);
    EXPECT_EQ(c.proxySocks4Port, 4000);
    EXPECT_STREQ(c.proxySocks4Host, "udp.example");
    Back();
    EXPECT_EQ(Shown(), IDD_FIREWALL_SOCKS4);
}

// Runs one wizard through a table of ranges, staying on the ports page after a refusal and going
// back to it after a pass, so that each case starts from the same page.
TEST_F(FirewallWizard, PortRangesAskRefuseOrPass)
{
    struct Case {
        const char* from;
        const char* to;
        int answer;
        const char* box; // null: no box
        bool passes;
    };
    // A range is too narrow when the ports differ by 10 or less in these cases: 4000 to 4010 asks,
    // 4000 to 4011 doesn't. Yes means reconfigure and stays on the page, while No keeps the narrow
    // range and goes on. A reversed range or a port above 32767 is refused without a choice, and a
    // leading blank is accepted.
    const Case cases[] = {
        {"4000", "4010", IDYES,
         "Your specified port range is too narrow.  It is preferable to use a wider range.  "
         "Reconfigure?",
         false},
        {"4000", "4010", IDNO,
         "Your specified port range is too narrow.  It is preferable to use a wider range.  "
         "Reconfigure?",
         true},
        {"4000", "4011", IDYES, nullptr, true},
        {"4010", "4000", IDYES, "'To Port' must be greater or equeal to 'From Port'", false},
        {"4000", "40000", IDYES, "The field To Port is out of range (0-32767)", false},
        {" 5000", "6000", IDYES, nullptr, true},
    };
    HWND h = Open();
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_PORTS);
    HWND ports = Page(IDD_FIREWALL_PORTS);
    // The two port fields can be used only with the range chosen, so this has to come before the
    // cases fill them.
    Choose(ports, IDC_FW_RANGE);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(ports, IDC_FW_FROM)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        ::SetDlgItemTextA(ports, IDC_FW_FROM, c.from);
        ::SetDlgItemTextA(ports, IDC_FW_TO, c.to);
        // Cleared for each case, so that a 1 left by an earlier pass can't hide a refusal that
        // stored something.
        BCPreferences::Connection().useFirewallRangePorts = 0;
        App().boxAnswer = c.answer;
        Next();
        const std::vector<std::string> boxes = TakeBoxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(Shown(), c.passes ? IDD_FIREWALL_CHECK : IDD_FIREWALL_PORTS);
        EXPECT_EQ(BCPreferences::Connection().useFirewallRangePorts, c.passes ? 1 : 0);
        if (c.passes) {
            // The atoi call skips the leading blank of " 5000", so 5000 is expected in the
            // settings.
            EXPECT_EQ(BCPreferences::Connection().firewallFromPort, atoi(c.from));
            EXPECT_EQ(BCPreferences::Connection().firewallToPort, atoi(c.to));
            // A pass has moved on to the check page; the next case needs the ports page again.
            Back();
        }
    }
    // The answer is shared by the boxes of later tests, so it is put back to OK.
    App().boxAnswer = IDOK;
    ::DestroyWindow(h);
}

// Plays the network's part by sending the page the messages it waits for. The page goes online,
// sends a session command once connected, and goes offline again whatever the outcome, which the
// recorded calls show.
TEST_F(FirewallWizard, TheLiveTestStepsAndItsOutcomes)
{
    HWND h = Open();
    Next();
    Next();
    ASSERT_EQ(Shown(), IDD_FIREWALL_CHECK);
    HWND check = Page(IDD_FIREWALL_CHECK);
    auto* page = static_cast<BCFirewallCheckPage*>(m_wizard->GetPageByKey(IDD_FIREWALL_CHECK));
    EXPECT_EQ(TextOf(check, IDC_FW_STATUS), "Ready");
    EXPECT_FALSE(IsEnabled(::GetDlgItem(check, IDC_FW_RETRY)));
    // Connected: refused, the connection left alone.
    m_links.loggedIn = true;
    Press(check, IDC_FW_CHECK);
    EXPECT_EQ(TakeBoxes(),
              std::vector<std::string>{"You must first disconnect from the Kiv Network (Offline), in order "
                                       "to initiate the Firewall test."});
    // The refusal must come before any connection call, or the test would cut the session in use.
    EXPECT_TRUE(m_links.calls.empty());
    m_links.loggedIn = false;
    // The test: connect, listener, the server's test, success.
    Press(check, IDC_FW_CHECK);
    EXPECT_EQ(m_links.calls, std::vector<std::string>{"GoOnline 1 0"});
    EXPECT_EQ(TextOf(check, IDC_FW_STATUS), "Checking");
    // The button is off during the test, so a second one can't be started over the first.
    EXPECT_FALSE(IsEnabled(::GetDlgItem(check, IDC_FW_CHECK)));
    EXPECT_TRUE(page->IsTestRunning());
    ::SendMessageA(check, B_MSG_SOCKETS, 114, 0);
    // Code 114 on the sockets message makes the page send its command and register one pending
    // request, which the reply below answers.
    EXPECT_EQ(TakeSessionCommands(), std::vector<uint16_t>{1260});
    EXPECT_EQ(g_pendingRequests.GetCount(), 1);
    ::SendMessageA(check, BC_MSG_SEARCH_REPLY, 114, 0);
    EXPECT_EQ(TextOf(check, IDC_FW_STATUS), "Success");
    EXPECT_FALSE(page->IsTestRunning());
    EXPECT_TRUE(IsEnabled(::GetDlgItem(check, IDC_FW_CHECK)));
    // Success also ends with a disconnect, since the connection was made only for the test.
    EXPECT_EQ(m_links.calls.back(), "GoOffline 1 0");
    // Failures by code, each offering Retry.
    const std::pair<int, const char*> failures[] = {
        {0, "SOCKS Password Failure"},
        {102, "Can't establish connection. Check Connection."},
        {106, "An error has occurred (Error #101)."},
        {110, "Can't establish connection to Kiv Server !"},
        {126, "You are not connected to the Kiv network."},
        {136, "Can't connect to SOCKS server."},
        {137, "Can't connect to SOCKS5 server"},
        {555, ""},
    };
    for (const auto& [code, text] : failures) {
        SCOPED_TRACE(code);
        // The Check button works again after each failure, so the loop needs no Retry between its
        // cases.
        Press(check, IDC_FW_CHECK);
        ::SendMessageA(check, B_MSG_REQUEST_ABORTED, WPARAM(code), 0);
        EXPECT_EQ(TextOf(check, IDC_FW_STATUS), text);
        EXPECT_TRUE(IsEnabled(::GetDlgItem(check, IDC_FW_RETRY)));
        EXPECT_FALSE(page->IsTestRunning());
        EXPECT_EQ(m_links.calls.back(), "GoOffline 1 0");
    }
    // Back while a test runs disconnects it and forgets its requests.
    m_links.calls.clear();
    // Retry starts the same sequence as Check. The sockets message then brings the test to the
    // point where a request is pending.
    Press(check, IDC_FW_RETRY);
    ::SendMessageA(check, B_MSG_SOCKETS, 114, 0);
    // Empties the recorded commands; only the connection calls and the pending requests matter
    // here.
    TakeSessionCommands();
    Back();
    EXPECT_EQ(Shown(), IDD_FIREWALL_PORTS);
    EXPECT_EQ(m_links.calls, (std::vector<std::string>{"GoOnline 1 0", "GoOffline 1 0"}));
    EXPECT_FALSE(page->IsTestRunning());
    // A request left behind could bring a late reply to a page that no longer runs a test.
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    EXPECT_EQ(TextOf(check, IDC_FW_STATUS), "Ready");
    EXPECT_EQ(TextOf(h, IDCANCEL), "Close");
    EXPECT_FALSE(IsEnabled(::GetDlgItem(check, IDC_FW_RETRY)));
    // "Web Help" goes through the browser link.
    Press(h, IDC_FW_WEB_HELP);
    EXPECT_EQ(m_links.calls.back(), "Browser Firewall");
    // The link is recorded and then reported as failed in this setup, so the message box is part
    // of the expected result.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Can't launch web browser"});
}
