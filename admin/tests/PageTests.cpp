// The settings pages, the departments and the IP rules worked through
// their controls inside the running main dialog, and what Apply writes.
#include "AdminGuiKit.h"
#include "AdminStartup.h"
#include "AdminTestApp.h"
#include "AdminTestKit.h"
#include "BCAdminDialog.h"
#include "KestrimIds.h"
#include "BCSecurityPage.h"
#include "PasswordDigest.h"
#include "ScriptedPipe.h"
#include <gtest/gtest.h>

using guidriver::Click;
using guidriver::FindControl;
using guidriver::PumpPending;
using guidriver::RunLater;

namespace {

// The reloads the pipe was asked for (the Control page polls the status meanwhile).
int ReloadRequests(ScriptedPipe& pipe)
{
    // A request counts when its third and fourth bytes hold 10, low byte first. The length is
    // tested before they are read, and each match adds 1 as a converted bool.
    int n = 0;
    for (const std::vector<uint8_t>& r : pipe.Requests())
        n += r.size() >= 4 && r[2] == 10 && r[3] == 0;
    return n;
}

// Each test follows the same path: it writes the service key, works the dialog's controls within
// Run, and reads the key back to see what Apply stored. The key is prepared before Run, because
// the dialog shows what it finds there. Read marks numbers with a '#', so "#4000" is a number and
// "4000" would be a text.
class Pages : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        m_key.Text("Connect String", "DRIVER=SQLite3;Database=/tmp/kestrim-pages.db");
        m_key.Number("UDP Listen Port", 4000);
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        m_logDir = std::string(dir) + "kestrim-logs";
        m_key.Text("Log Directory Name", m_logDir.c_str());
    }
    void TearDown() override
    {
        // Shut down before the state is reset, and done for every test, so that no setting loaded
        // by one reaches the next.
        ShutdownAdmin();
        ResetAdminState();
    }
    // DoModal blocks until the dialog closes, so the steps are queued beforehand and run inside
    // its loop. Capturing by reference works because dialog and steps both outlive that loop.
    void Run(std::function<void(BCAdminDialog&)> steps)
    {
        BCAdminDialog dialog;
        RunLater([&] {
            steps(dialog);
            // A step may have closed the dialog itself, for instance with OK, and then there is no
            // loop left to end.
            if (dialog.IsWindow() && dialog.IsModalLoopRunning())
                dialog.EndDialog(IDABORT);
        });
        dialog.DoModal();
    }
    static HWND Item(BCAdminDialog& d, int page, int id) { return FindControl(d.GetPage(page)->m_hWnd, id); }
    static void Apply(BCAdminDialog& d)
    {
        // ASSERT leaves only this function, not the test that called it, so the caller's later
        // checks still run after a failed click.
        ASSERT_TRUE(Click(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
        PumpPending();
    }
    ScopedServiceKey m_key;
    std::string m_logDir;
};

} // namespace

TEST_F(Pages, PortOutOfRangeIsRefusedAndAGoodOneNeedsARestart)
{
    Run([&](BCAdminDialog& d) {
        HWND port = Item(d, BCAdminDialog::PAGE_COMMUNICATION, IDC_COMM_PORT);
        ::SetWindowTextA(port, "40000");
        Apply(d);
        // 40000 is above the limit of 32767, and a refused page must write nothing: the key still
        // holds 4000.
        EXPECT_EQ(TestApp().BoxTexts(), "The field UDP Listen Port is out of range (0-32767)");
        EXPECT_EQ(m_key.Read("UDP Listen Port"), "#4000");
        TestApp().Reset();
        ::SetWindowTextA(port, " 4100");
        // The blank before 4100 does no harm here, although CheckFieldNumber itself refuses " 5";
        // the key gets the plain number.
        Apply(d);
        EXPECT_EQ(TestApp().BoxTexts(), "The change will take effect only after you restart the server.");
        EXPECT_EQ(m_key.Read("UDP Listen Port"), "#4100");
        // The button is grey again once everything has been stored; after a refusal it has to stay
        // usable, as the second Apply above shows.
        EXPECT_FALSE(guidriver::IsEnabled(FindControl(d.m_hWnd, IDC_ADMIN_APPLY)));
    });
}

TEST_F(Pages, MailServerAloneIsAnAdministratorValueAndAsksNoReload)
{
    // The scripted answer accepts a reload with the 1 near its end; the next test has 0 in that
    // place. It is there so that a reload asked for by mistake would succeed and be counted.
    ScriptedPipe pipe({{1, 0, 10, 0, 1, 0}});
    Run([&](BCAdminDialog& d) {
        ::SetWindowTextA(Item(d, BCAdminDialog::PAGE_COMMUNICATION, IDC_COMM_SMTP), "smtp.example");
        // The two flags decide what Apply does: a value of the administrator program alone is
        // stored without telling the server.
        EXPECT_TRUE(d.AdminChanged());
        EXPECT_FALSE(d.ServerChanged());
        Apply(d);
    });
    EXPECT_EQ(m_key.Read("Outgoing SMTP"), "smtp.example");
    EXPECT_EQ(ReloadRequests(pipe), 0);
}

TEST_F(Pages, ReloadRefusedByTheServerKeepsTheDialogOpen)
{
    ScriptedPipe pipe({{1, 0, 10, 0, 0, 0}});
    Run([&](BCAdminDialog& d) {
        ::SetWindowTextA(Item(d, BCAdminDialog::PAGE_COMMUNICATION, IDC_COMM_REDIRECT_PORT), "4001");
        // OK is used here because it would normally close the dialog; with the reload refused it
        // must stay open.
        ASSERT_TRUE(Click(FindControl(d.m_hWnd, IDC_ADMIN_OK)));
        PumpPending();
        EXPECT_TRUE(d.IsModalLoopRunning());
        EXPECT_EQ(TestApp().BoxTexts(), "Can't update server parameters. Please run the program again.");
        EXPECT_TRUE(d.ServerChanged()); // the next Apply tries again
    });
    // Exactly one, so the refusal did not lead to a second attempt by itself.
    EXPECT_EQ(ReloadRequests(pipe), 1);
}

TEST_F(Pages, LoggingPeriodsSizesAndSwitchingLoggingOff)
{
    m_key.Text("Enable Logging", "Yes");
    m_key.Text("Auto Open Log", "Yes");
    // Period 3 is the setting in which the size counts, so its field starts enabled. Choosing
    // monthly stores 2 and greys the field, but the 7 in it is kept.
    m_key.Number("Open Log Period", 3);
    m_key.Number("Open Log Size", 7);
    m_key.Number("Log Type", 5);
    Run([&](BCAdminDialog& d) {
        const int page = BCAdminDialog::PAGE_LOGGING;
        d.SelectPage(page);
        EXPECT_TRUE(guidriver::IsEnabled(Item(d, page, IDC_LOG_SIZE)));
        ASSERT_TRUE(Click(Item(d, page, IDC_LOG_MONTHLY)));
        PumpPending();
        EXPECT_FALSE(guidriver::IsEnabled(Item(d, page, IDC_LOG_SIZE)));
        Apply(d);
        EXPECT_EQ(TestApp().BoxTexts(), "");
        EXPECT_EQ(m_key.Read("Open Log Period"), "#2");
        EXPECT_EQ(m_key.Read("Open Log Size"), "#7");

        // The spin on an empty size puts 1 in it.
        ::SetWindowTextA(Item(d, page, IDC_LOG_SIZE), "");
        // The notification is built by hand, as the arrow would send it. A delta of -1 counts
        // upwards here: 9 becomes 10.
        NMUPDOWN spin = {};
        spin.hdr.hwndFrom = Item(d, page, IDC_LOG_SIZE_SPIN);
        spin.hdr.idFrom = IDC_LOG_SIZE_SPIN;
        spin.hdr.code = UDN_DELTAPOS;
        spin.iDelta = -1;
        // A non-zero answer to UDN_DELTAPOS keeps the up-down control from moving its own
        // position, so the page alone decides what the field shows.
        EXPECT_EQ(d.GetPage(page)->SendMessage(WM_NOTIFY, IDC_LOG_SIZE_SPIN, LPARAM(&spin)), 1);
        EXPECT_EQ(guidriver::GetText(Item(d, page, IDC_LOG_SIZE)), "1");
        ::SetWindowTextA(Item(d, page, IDC_LOG_SIZE), "9");
        d.GetPage(page)->SendMessage(WM_NOTIFY, IDC_LOG_SIZE_SPIN, LPARAM(&spin));
        EXPECT_EQ(guidriver::GetText(Item(d, page, IDC_LOG_SIZE)), "10");

        // This click switches logging off, and the fields that depend on it turn grey.
        ASSERT_TRUE(Click(Item(d, page, IDC_LOG_ENABLE)));
        PumpPending();
        EXPECT_FALSE(guidriver::IsEnabled(Item(d, page, IDC_LOG_ERROR)));
        ::SetWindowTextA(Item(d, page, IDC_LOG_DIRECTORY), "");
        Apply(d);
        EXPECT_EQ(TestApp().BoxTexts(), ""); // nothing is checked with logging off
    });
    EXPECT_EQ(m_key.Read("Enable Logging"), "No");
    EXPECT_EQ(m_key.Read("Log Type"), "#5");
    // The emptied folder was neither checked nor stored: with logging off the key keeps its old
    // folder and log type.
    EXPECT_EQ(m_key.Read("Log Directory Name"), m_logDir);
}

TEST_F(Pages, PasswordConfirmationDigestAndRemoval)
{
    Run([&](BCAdminDialog& d) {
        const int page = BCAdminDialog::PAGE_ADMIN_SETTINGS;
        EXPECT_EQ(guidriver::GetText(Item(d, page, IDC_SET_PASSWORD)), "");
        ::SetWindowTextA(Item(d, page, IDC_SET_PASSWORD), "new-secret");
        ::SetWindowTextA(Item(d, page, IDC_SET_CONFIRM), "new-secrex");
        // The two texts differ in their last letter only, and nothing may be written; "<missing>"
        // shows that not even an empty value was made.
        Apply(d);
        EXPECT_EQ(TestApp().BoxTexts(), "Confirm password does not match");
        EXPECT_EQ(m_key.Read("Password"), "<missing>");

        ::SetWindowTextA(Item(d, page, IDC_SET_CONFIRM), "new-secret");
        Apply(d);
        std::string stored = m_key.Read("Password");
        // The key holds a digest, so the password is verified against it and must not be found in
        // it as plain text.
        EXPECT_EQ(VerifyPasswordDigest("new-secret", stored.c_str()), 1);
        EXPECT_EQ(stored.find("new-secret"), std::string::npos);

        // Emptied fields remove it only after a Yes.
        TestApp().Reset();
        // Answers the next question box. The password field is then filled and emptied again, so
        // that its text is sure to change.
        TestApp().answers = {IDNO};
        ::SetWindowTextA(Item(d, page, IDC_SET_PASSWORD), "x");
        ::SetWindowTextA(Item(d, page, IDC_SET_PASSWORD), "");
        ::SetWindowTextA(Item(d, page, IDC_SET_CONFIRM), "");
        Apply(d);
        // No leaves the stored digest alone but the change stays pending, so the second Apply asks
        // again; that makes the two boxes counted at the end.
        EXPECT_EQ(m_key.Read("Password"), stored);
        TestApp().answers = {IDYES};
        Apply(d);
        // Removal leaves an empty value in the key, not a missing one.
        EXPECT_EQ(m_key.Read("Password"), "");
        EXPECT_EQ(TestApp().boxes.size(), 2u);
    });
}

TEST_F(Pages, CompanyNameWithAnApostropheIsRefused)
{
    Run([&](BCAdminDialog& d) {
        bool refused = false, stayed = false;
        // Armed before the button is clicked, because the company dialog is modal and holds up the
        // code that opened it. The dialog is recognised by a control it contains.
        WhenDialogShows(IDC_CO_NAME, [&](HWND company) {
            ::SetWindowTextA(FindControl(company, IDC_CO_NAME), "O'Neil Ltd");
            ::SendMessageA(company, WM_COMMAND, IDOK, 0);
            // Noted while the company dialog is open and checked after it has closed, since the
            // second, accepted OK ends it.
            refused = TestApp().BoxTexts() == "The field 'Company' can't contain the char \"'\" ";
            stayed = ::IsWindowVisible(company);
            ::SetWindowTextA(FindControl(company, IDC_CO_NAME), "ONeil Ltd");
            ::SetWindowTextA(FindControl(company, IDC_CO_ZIP), "12345");
            ::SendMessageA(company, WM_COMMAND, IDOK, 0);
        });
        d.SelectPage(BCAdminDialog::PAGE_ADMIN_SETTINGS);
        ASSERT_TRUE(Click(Item(d, BCAdminDialog::PAGE_ADMIN_SETTINGS, IDC_SET_COMPANY)));
        PumpPending();
        EXPECT_TRUE(refused) << TestApp().BoxTexts();
        EXPECT_TRUE(stayed);
        // Unlike the mail server's name, the company data count as values of both the
        // administrator program and the server.
        EXPECT_TRUE(d.AdminChanged() && d.ServerChanged());
        Apply(d);
    });
    EXPECT_EQ(m_key.Read("Company"), "ONeil Ltd");
    // The zip was typed as text but is stored as a number.
    EXPECT_EQ(m_key.Read("Zip"), "#12345");
}

namespace {

// In the departments dialog: Add with a name, through the name dialog.
void AddDepartment(HWND departments, const char* name)
{
    // The name dialog opens during the SendMessage below, which returns only when it has closed,
    // so its steps must be waiting by then.
    WhenDialogShows(IDC_DEPT_NAME, [=](HWND entry) {
        ::SetWindowTextA(FindControl(entry, IDC_DEPT_NAME), name);
        ::SendMessageA(entry, WM_COMMAND, IDOK, 0);
    });
    ::SendMessageA(departments, WM_COMMAND, MAKEWPARAM(IDC_DEPT_ADD, BN_CLICKED),
                   LPARAM(FindControl(departments, IDC_DEPT_ADD)));
}

} // namespace

TEST_F(Pages, NewDepartmentsFollowTheHighestCodeAndARenameKeepsItsCode)
{
    // One department with code 7 is the starting point, so new codes must begin at 8; the list's
    // version is 4.
    m_key.Text("Department", "Works", "Departments\\Department1");
    m_key.Number("Code", 7, "Departments\\Department1");
    m_key.Number("Version", 4, "Departments");
    Run([&](BCAdminDialog& d) {
        WhenDialogShows(IDC_DEPT_LIST, [&](HWND departments) {
            AddDepartment(departments, "Sales");
            AddDepartment(departments, "Accounts");
            ::SendMessageA(departments, WM_COMMAND, IDOK, 0);
        });
        d.SelectPage(BCAdminDialog::PAGE_ADMIN_SETTINGS);
        ASSERT_TRUE(Click(Item(d, BCAdminDialog::PAGE_ADMIN_SETTINGS, IDC_SET_DEPARTMENTS)));
        PumpPending();
        EXPECT_TRUE(d.ServerChanged());
        Apply(d);
    });
    // Rows in sorted order: Accounts, Sales, Works; the new ones numbered in that order.
    EXPECT_EQ(m_key.Read("Department", "Departments\\Department1"), "Accounts");
    // Sales was added first, yet Accounts gets 8 and Sales 9, because codes are given out in row
    // order when the list is stored.
    EXPECT_EQ(m_key.Read("Code", "Departments\\Department1"), "#8");
    EXPECT_EQ(m_key.Read("Code", "Departments\\Department2"), "#9");
    // The subkey's number is only the row's position. Works moves from the first to the third
    // subkey and takes its code along.
    EXPECT_EQ(m_key.Read("Code", "Departments\\Department3"), "#7");
    // One save raises the version by one, however many departments it adds.
    EXPECT_EQ(m_key.Read("Version", "Departments"), "#5");

    // Drops what the first run left in memory, so the second dialog has to read the departments
    // back from the key.
    ShutdownAdmin();
    ResetAdminState();
    Run([&](BCAdminDialog& d) {
        WhenDialogShows(IDC_DEPT_LIST, [&](HWND departments) {
            HWND list = FindControl(departments, IDC_DEPT_LIST);
            ::SendMessageA(list, LB_SETCURSEL, 2, 0);
            // A third level of nesting: the name dialog opens from the departments dialog, and its
            // steps have to be armed before Edit is sent.
            WhenDialogShows(IDC_DEPT_NAME, [=](HWND entry) {
                ::SetWindowTextA(FindControl(entry, IDC_DEPT_NAME), "Workshop");
                ::SendMessageA(entry, WM_COMMAND, IDOK, 0);
            });
            ::SendMessageA(departments, WM_COMMAND, MAKEWPARAM(IDC_DEPT_EDIT, BN_CLICKED), 0);
            ::SendMessageA(departments, WM_COMMAND, IDOK, 0);
        });
        d.SelectPage(BCAdminDialog::PAGE_ADMIN_SETTINGS);
        ASSERT_TRUE(Click(Item(d, BCAdminDialog::PAGE_ADMIN_SETTINGS, IDC_SET_DEPARTMENTS)));
        PumpPending();
        Apply(d);
    });
    EXPECT_EQ(m_key.Read("Department", "Departments\\Department3"), "Workshop");
    // A new name must not bring a new code, or the department would count as a different one.
    EXPECT_EQ(m_key.Read("Code", "Departments\\Department3"), "#7");
}

TEST_F(Pages, RulesAreAddedAsValueNamesAndTheDefaultSwitchEmptiesThem)
{
    // With access granted by default, the rules in the list are the exceptions to it.
    m_key.Text("IP Grant", "Yes");
    Run([&](BCAdminDialog& d) {
        const int page = BCAdminDialog::PAGE_SECURITY;
        d.SelectPage(page);
        // An empty mask asks for a rule for a single address. The vectors are copied into the
        // inner lambda, which runs later, once the rule dialog shows.
        auto addRule = [&](std::vector<const char*> address, std::vector<const char*> mask) {
            WhenDialogShows(IDC_RULE_GROUP, [=](HWND rule) {
                // Both steps are needed: the WM_COMMAND runs the page's handler but does not tick
                // the button, and CheckRadioButton ticks it without notifying anyone.
                if (!mask.empty())
                    ::SendMessageA(rule, WM_COMMAND, MAKEWPARAM(IDC_RULE_GROUP, BN_CLICKED),
                                   LPARAM(FindControl(rule, IDC_RULE_GROUP)));
                ::CheckRadioButton(rule, IDC_RULE_SINGLE, IDC_RULE_GROUP,
                                   mask.empty() ? IDC_RULE_SINGLE : IDC_RULE_GROUP);
                // Both entries are child dialogs of the same class with the same control numbers,
                // so they can be told apart only by where they stand.
                HWND a = guidriver::FindChildByClass(rule, "#32770", 0);
                HWND b = guidriver::FindChildByClass(rule, "#32770", 1);
                RECT ra, rb;
                ::GetWindowRect(a, &ra);
                ::GetWindowRect(b, &rb);
                // The address entry sits above the mask entry.
                HWND addressEntry = ra.top < rb.top ? a : b, maskEntry = ra.top < rb.top ? b : a;
                // The four field numbers follow one another from IDC_IP_FIELD1, so the index can
                // be added.
                for (int i = 0; i < 4; ++i) {
                    ::SetWindowTextA(FindControl(addressEntry, IDC_IP_FIELD1 + i), address[size_t(i)]);
                    if (!mask.empty())
                        ::SetWindowTextA(FindControl(maskEntry, IDC_IP_FIELD1 + i), mask[size_t(i)]);
                }
                guidriver::CaptureScreenshot(rule, "admin_ip_rule");
                // A new box means that OK was refused. The dialog then has to be cancelled, or its
                // modal loop would never return to the test.
                size_t boxes = TestApp().boxes.size();
                ::SendMessageA(rule, WM_COMMAND, IDOK, 0);
                if (TestApp().boxes.size() != boxes) // refused: the dialog is still open
                    ::SendMessageA(rule, WM_COMMAND, IDCANCEL, 0);
            });
            ASSERT_TRUE(Click(Item(d, page, IDC_SEC_ADD)));
            PumpPending();
        };
        addRule({"10", "0", "0", "0"}, {"255", "0", "0", "0"});
        addRule({"192", "168", "1", "5"}, {});
        addRule({"192", "300", "1", "5"}, {});
        EXPECT_EQ(TestApp().BoxTexts(), "The field IP Address is out of range (0-255)");
        // The third rule has 300 in its second field and was refused, so only the first two are in
        // the list.
        EXPECT_EQ(ListView_GetItemCount(Item(d, page, IDC_SEC_RULES)), 2);
        guidriver::CaptureScreenshot(d.m_hWnd, "admin_security_rules");
        Apply(d);
        // A rule is stored as the name of a registry value: address and mask with a blank between
        // them, or the address alone. ValueNames joins the names with '|'.
        EXPECT_EQ(m_key.ValueNames("Parameters\\IP Except"), "10.0.0.0 255.0.0.0|192.168.1.5");

        // Switching the default turns the meaning of every exception around, so the list is
        // emptied at once; the key follows only with Apply.
        ASSERT_TRUE(Click(Item(d, page, IDC_SEC_DENIED)));
        PumpPending();
        EXPECT_EQ(ListView_GetItemCount(Item(d, page, IDC_SEC_RULES)), 0);
        Apply(d);
    });
    EXPECT_EQ(m_key.ValueNames("Parameters\\IP Except"), "");
    EXPECT_EQ(m_key.Read("IP Grant"), "No");
}

TEST_F(Pages, LoggingRefusesAMissingNameABadFolderAndASizeOutOfRange)
{
    m_key.Text("Enable Logging", "Yes");
    m_key.Text("Auto Open Log", "Yes");
    // Period 3 is needed for the size cases, because the size counts only in that setting.
    m_key.Number("Open Log Period", 3);
    m_key.Number("Open Log Size", 7);
    struct Case {
        const char* what;
        bool toFile;
        const char* name;
        const char* directory;
        const char* size;
        const char* boxes;
    };
    // A null folder leaves the one the page loaded. A file name or folder of blanks counts as
    // missing. 0 is a number outside 1 to 10000, while "7a" is no number at all, so the two get
    // different boxes.
    const Case cases[] = {
        {"no name", true, "  ", nullptr, "7", "Log file name is missing. Please enter a valid log file name."},
        {"bad folder", false, "", "Q:\\no\\such\\folder", "7", "Log directory name is invalid. | Q:\\no\\such\\folder"},
        {"no folder", false, "", "   ", "7", "Log directory name is invalid. | "},
        {"size 0", false, "", nullptr, "0", "The field Log File Size is out of range (1-10000)"},
        {"size text", false, "", nullptr, "7a", "The field Log File Size is not a valid integer number"},
    };
    for (const Case& c : cases) {
        TestApp().Reset();
        Run([&](BCAdminDialog& d) {
            const int page = BCAdminDialog::PAGE_LOGGING;
            d.SelectPage(page);
            if (c.toFile)
                ::CheckDlgButton(d.GetPage(page)->m_hWnd, IDC_LOG_TO_FILE, BST_CHECKED);
            ::SetWindowTextA(Item(d, page, IDC_LOG_FILE_NAME), c.name);
            if (c.directory)
                ::SetWindowTextA(Item(d, page, IDC_LOG_DIRECTORY), c.directory);
            ::SetWindowTextA(Item(d, page, IDC_LOG_SIZE), c.size);
            Apply(d);
            EXPECT_EQ(TestApp().BoxTexts(), c.boxes) << c.what;
            // After a refusal the change stays pending, so a corrected value can still be applied.
            EXPECT_TRUE(d.ServerChanged()) << c.what;
        });
        // Each case gets a start of its own, so the entries refused in one do not show up in the
        // next.
        ShutdownAdmin();
    }
    // Neither the 0 nor the "7a" reached the key.
    EXPECT_EQ(m_key.Read("Open Log Size"), "#7");
}

TEST_F(Pages, EditingAGroupRuleAndTheAddressFieldsFocus)
{
    m_key.Text("IP Grant", "No");
    m_key.Number("10.1.0.0 255.255.0.0", 0, "Parameters\\IP Except");
    Run([&](BCAdminDialog& d) {
        const int page = BCAdminDialog::PAGE_SECURITY;
        d.SelectPage(page);
        auto* security = static_cast<BCSecurityPage*>(d.GetPage(page));
        ASSERT_EQ(security->Rules().GetItemCount(), 1);
        // Denied by default, so the rule is an exception that lets addresses in. The row's item
        // data identify the rule whose cell text is asked for.
        EXPECT_EQ(
            std::string(security->Rules().GetCellText(reinterpret_cast<void*>(security->Rules().GetItemData(0)), 0)),
            "Granted");
        // Edit works on the selected row, so one has to be selected before the click.
        security->Rules().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PumpPending();
        bool group = false, maskEnabled = false, movedOn = false, stayed = false;
        std::string label;
        WhenDialogShows(IDC_RULE_GROUP, [&](HWND rule) {
            // The stored name holds a mask, so the dialog must open with the group choice set, its
            // label changed and the mask fields enabled.
            group = ::IsDlgButtonChecked(rule, IDC_RULE_GROUP) == BST_CHECKED;
            label = guidriver::GetText(FindControl(rule, IDC_RULE_ADDRESS_LABEL));
            HWND a = guidriver::FindChildByClass(rule, "#32770", 0);
            HWND b = guidriver::FindChildByClass(rule, "#32770", 1);
            RECT ra, rb;
            ::GetWindowRect(a, &ra);
            ::GetWindowRect(b, &rb);
            HWND address = ra.top < rb.top ? a : b, mask = ra.top < rb.top ? b : a;
            maskEnabled = guidriver::IsEnabled(FindControl(mask, IDC_IP_FIELD1));
            HWND first = FindControl(address, IDC_IP_FIELD1), fourth = FindControl(address, IDC_IP_FIELD4);
            ::SetFocus(first);
            ::SetWindowTextA(first, "172");
            PumpPending();
            // Three digits fill a field, so "172" moves the focus on to the second one. The
            // messages are pumped first, in case the move is still queued.
            movedOn = ::GetFocus() == FindControl(address, IDC_IP_FIELD2);
            ::SetFocus(fourth);
            ::SetWindowTextA(fourth, "200");
            PumpPending();
            // The fourth field is the last, so a full "200" has nowhere to go and the focus stays
            // in it.
            stayed = ::GetFocus() == fourth;
            ::SendMessageA(rule, WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(Click(Item(d, page, IDC_SEC_EDIT)));
        PumpPending();
        EXPECT_TRUE(group);
        EXPECT_EQ(label, "Network Address");
        EXPECT_TRUE(maskEnabled);
        EXPECT_TRUE(movedOn);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(d.ServerChanged());
        Apply(d);
    });
    EXPECT_EQ(m_key.ValueNames("Parameters\\IP Except"), "172.1.0.200 255.255.0.0");
}

TEST_F(Pages, ColumnWidthsFollowTheHeaderOnceADragEnds)
{
    Run([&](BCAdminDialog& d) {
        auto* security = static_cast<BCSecurityPage*>(d.GetPage(BCAdminDialog::PAGE_SECURITY));
        HWND header = security->Rules().GetHeaderCtrl();
        // The width is set on the header control itself, as a drag by the user would leave it.
        HDITEMA item = {};
        item.mask = HDI_WIDTH;
        item.cxy = 123;
        ::SendMessageA(header, HDM_SETITEMA, 1, LPARAM(&item));
        // The end of the drag is announced by hand. The structure carries no item data, so the 123
        // recorded afterwards must have been read from the header.
        NMHEADERA end = {};
        end.hdr.hwndFrom = header;
        end.hdr.idFrom = UINT_PTR(::GetDlgCtrlID(header));
        end.hdr.code = HDN_ENDTRACKA;
        end.iItem = 1;
        security->SendMessage(WM_NOTIFY, end.hdr.idFrom, LPARAM(&end));
        PumpPending();
        EXPECT_EQ(security->Rules().GetColumnWidthRecorded(1), 123);
    });
}
