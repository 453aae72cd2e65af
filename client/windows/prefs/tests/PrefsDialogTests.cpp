// The owner preferences on the X display: every page shown and captured,
// OK without changes, values changed through the pages and read back as
// the core reads them, the checks that refuse OK, Restore Defaults, the
// server and connection pages, the core's list changes and the mail check.
#include "BCEvent.h"
#include "BCPrefsDialog.h"
#include "ClientGlobals.h"
#include "ClientMessages.h"
#include "Openers.h"
#include "PrefsDialogIds.h"
#include "PrefsMailCheck.h"
#include "PrefsPages.h"
#include "PrefsTestSupport.h"
#include "Registry.h"
#include "ServerList.h"
#include <commctrl.h>

using namespace guidriver;

namespace {

// Opens the owner preferences by the same opener as the program, works their pages with window
// messages, and compares the result in the owner's memory with a second BCPreferences loaded from
// storage. OpenPrefs finds the dialog in the owner's window table by its kind, and IsOpen asks the
// same table, so closing is seen as the entry's removal. Message boxes are answered by
// App().boxAnswer, which tests set beforehand and put back to OK when later steps rely on it.
// Since posted messages take effect only when handled, Pump follows the actions that open or close
// windows.
class PrefsDialog : public PrefsTest {
protected:
    // Returns null if the opener registered no window, so callers assert the pointer before use.
    // The page number is honoured only when the dialog is created, not when it is already open.
    BCPrefsDialog* OpenPrefs(int page = 0)
    {
        OpenOwnerPrefs(page);
        BCWindowEntry* entry = g_owner->m_windows.EntryAt(g_owner->m_windows.IndexOfKey(KIND_OWNER_PREFS));
        if (!entry)
            return nullptr;
        auto* dialog = static_cast<BCPrefsDialog*>(entry->m_window);
        Keep(dialog->GetSafeHwnd());
        Pump();
        return dialog;
    }
    static HWND Page(BCPrefsDialog* dialog, int tab) { return dialog->GetPage(tab)->GetSafeHwnd(); }
    bool IsOpen() const { return g_owner->m_windows.ContainsKey(KIND_OWNER_PREFS); }
};

// Clicks the radio with BM_CLICK, so that the page gets the notification and updates what it
// enables.
void Choose(HWND page, int radio) { ::SendMessageA(::GetDlgItem(page, radio), BM_CLICK, 0, 0); }

} // namespace

// Guards against a page that writes back something other than it read. Visiting each page first
// makes sure that its controls have been shown before OK stores them.
TEST_F(PrefsDialog, EveryPageShowsAndOkWithoutChangesKeepsEveryColour)
{
    BCPreferences& prefs = g_owner->m_preferences;
    // The nonzero colours all differ, so a swap between two slots would show. Slots 4 to 6 are set
    // to 0 and left out of the comparison below.
    const COLORREF colours[9] = {0x102030, 0x405060, 0x708090, 0x0A0B0C, 0, 0, 0, 0x112233, 0x445566};
    for (int i = 0; i < 9; ++i)
        prefs.SetColor(i, colours[i]);
    BCPrefsDialog* dialog = OpenPrefs();
    ASSERT_TRUE(dialog);
    HWND h = dialog->GetSafeHwnd();
    EXPECT_EQ(GetText(h), "Owner Prefs For: Owner");
    // The dialog template of each tab, in tab order; the numbers only name the screenshots.
    const int templates[PREFS_TAB_COUNT] = {1539, 107, 1538, 1563, 1557, 1559, 108, 1537, 1547};
    for (int tab = 0; tab < PREFS_TAB_COUNT; ++tab) {
        dialog->SelectPage(tab);
        Pump();
        EXPECT_TRUE(IsVisible(Page(dialog, tab))) << tab;
        CaptureScreenshot(h, ("prefs_" + std::to_string(templates[tab])).c_str());
    }
    Press(h, IDOK);
    Pump();
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(TakeBoxes().empty());
    // A fresh object is filled from storage, so the check doesn't just read back what the dialog
    // left in memory.
    BCPreferences stored;
    ReloadInto(stored);
    for (int i : {0, 1, 2, 3, 7, 8}) {
        EXPECT_EQ(prefs.GetColor(i), colours[i]) << "in memory, colour " << i;
        EXPECT_EQ(stored.GetColor(i), colours[i]) << "stored, colour " << i;
    }
}

// Changes a value of many kinds on six pages, presses OK once, and expects the same results in
// memory and in storage. A value written to only one of the two places fails with its place named.
TEST_F(PrefsDialog, ValuesChangedOnThePagesAreStoredWhereTheCoreReadsThem)
{
    BCPrefsDialog* dialog = OpenPrefs();
    ASSERT_TRUE(dialog);
    HWND contact = Page(dialog, PREFS_TAB_CONTACT_LIST), events = Page(dialog, PREFS_TAB_EVENTS),
         status = Page(dialog, PREFS_TAB_STATUS), accept = Page(dialog, PREFS_TAB_ACCEPT),
         mail = Page(dialog, PREFS_TAB_CHECK_EMAIL), email = Page(dialog, PREFS_TAB_EMAIL);
    SetCheck(contact, IDC_CL_AUTO_HIDE, true);
    ::SetDlgItemTextA(contact, IDC_CL_HIDE_TIME, " 45");
    SetCheck(contact, IDC_CL_SORT, false);
    Choose(events, IDC_EV_FILE_AUTO);
    // Minimizing belongs to accepting files automatically, so its box can be used once that radio
    // is chosen.
    EXPECT_TRUE(IsEnabled(::GetDlgItem(events, IDC_EV_FILE_MINIMIZE)));
    SetCheck(events, IDC_EV_FILE_MINIMIZE, true);
    Choose(events, IDC_EV_URL_REFUSE);
    SetCheck(events, IDC_EV_JUMP, false);
    // The two texts share one box.
    ::SetDlgItemTextA(status, IDC_ST_TEXT, "Out for lunch");
    Choose(status, IDC_ST_DND);
    // Switching to the busy text must first save "Out for lunch" and then show the stored busy
    // text; switching back below must bring the typed text again.
    EXPECT_EQ(TextOf(status, IDC_ST_TEXT), g_owner->m_preferences.m_savedBusyText);
    ::SetDlgItemTextA(status, IDC_ST_TEXT, "In a meeting");
    Choose(status, IDC_ST_AWAY);
    EXPECT_EQ(TextOf(status, IDC_ST_TEXT), "Out for lunch");
    ::SetDlgItemTextA(accept, IDC_AC_FOLDER, "  c:\\incoming\\");
    SetCheck(accept, IDC_AC_NO_HISTORY, true);
    ::SetDlgItemTextA(mail, IDC_MC_TIME, "25");
    ::SetDlgItemTextA(mail, IDC_MC_SERVER, "pop.example");
    Choose(email, IDC_EM_SPECIFIED);
    ::SetDlgItemTextA(email, IDC_EM_PATH, "c:\\mail\\mailer.exe");
    Press(email, IDC_EM_ADD);
    // The button adds %e to the command, which already ended with one, so the result has two.
    EXPECT_EQ(TextOf(email, IDC_EM_COMMAND), "mailto:%e%e");
    Press(dialog->GetSafeHwnd(), IDOK);
    Pump();
    EXPECT_FALSE(IsOpen());
    BCPreferences stored;
    ReloadInto(stored);
    // Both objects go through the same expectations, and the name in each message tells which one
    // failed.
    const BCPreferences* const both[] = {&g_owner->m_preferences, &stored};
    for (const BCPreferences* p : both) {
        const char* where = p == &stored ? "stored" : "in memory";
        EXPECT_EQ(p->m_autoHide, 1) << where;
        EXPECT_EQ(p->m_autoHideTime, 45) << where;
        EXPECT_EQ(p->m_sortLists, 0) << where;
        // The automatic choice counts 2 and the checked minimize box adds 8, which gives 10.
        EXPECT_EQ(p->m_fileOptions, 2 + 8) << where;
        // Refusing is stored as 1, without the 8 for minimizing.
        EXPECT_EQ(p->m_urlOptions, 1) << where;
        // Only the bit with value 2 is tested, since the jump option shares this number with other
        // options.
        EXPECT_EQ(p->m_allOptions & 2, 0) << where;
        EXPECT_STREQ(p->m_savedAwayText, "Out for lunch") << where;
        EXPECT_STREQ(p->m_savedBusyText, "In a meeting") << where;
        // The folder was entered with two leading blanks and a trailing backslash; both are gone
        // in the stored text.
        EXPECT_STREQ(p->m_defaultFileDir, "c:\\incoming") << where;
        EXPECT_EQ(p->m_logHistoryEvents, 0) << where;
        EXPECT_EQ(p->m_popTime, 25) << where;
        EXPECT_EQ(p->m_defaultMailer, 0) << where;
        EXPECT_STREQ(p->m_mailerPath, "c:\\mail\\mailer.exe") << where;
    }
    // The mailbox's server travels in the owner record, not the registry.
    EXPECT_STREQ(g_owner->m_preferences.m_popServer, "pop.example");
}

// Opens a new dialog for each case, spoils at most one thing, and presses OK. A refused dialog
// stays open and is then cancelled, so the next case starts without it.
TEST_F(PrefsDialog, ChecksThatRefuseOk)
{
    struct Case {
        const char* name;
        bool autoHide;
        const char* hideTime;
        const char* mailTime;
        bool clickMailCheck;
        int answer;
        const char* box; // null: none
        bool refused;
    };
    // The hide time is checked only with auto hide on: "abc" passes when it is off. The check time
    // has no such exception: 4 and 1001 are refused although the mail check is off. The last two
    // cases differ only in the answer to the warning, which decides whether OK goes through.
    const Case cases[] = {
        {"hide time below 2", true, "1", "10", false, IDOK, "The field Hide Time is out of range (2-1000)", true},
        {"hide time not a number", true, "2x", "10", false, IDOK, "The field Hide Time is not a valid integer number",
         true},
        {"no auto hide takes any text", false, "abc", "10", false, IDOK, nullptr, false},
        {"check time below 5", false, "30", "4", false, IDOK, "The field Check Time is out of range (5-1000)", true},
        {"check time above 1000", false, "30", "1001", false, IDOK, "The field Check Time is out of range (5-1000)",
         true},
        {"mail check clicked, warning cancelled", false, "30", "10", true, IDCANCEL,
         "Kiv e-mail detection may not work properly while downloading mail.", true},
        {"mail check clicked, warning accepted", false, "30", "10", true, IDOK,
         "Kiv e-mail detection may not work properly while downloading mail.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case leaves the mail check on after an accepted OK, so it is switched off here
        // for each case to start alike.
        g_owner->m_preferences.m_popCheck = 0;
        BCPrefsDialog* dialog = OpenPrefs();
        ASSERT_TRUE(dialog);
        HWND contact = Page(dialog, PREFS_TAB_CONTACT_LIST), mail = Page(dialog, PREFS_TAB_CHECK_EMAIL);
        SetCheck(contact, IDC_CL_AUTO_HIDE, c.autoHide);
        ::SetDlgItemTextA(contact, IDC_CL_HIDE_TIME, c.hideTime);
        ::SetDlgItemTextA(mail, IDC_MC_TIME, c.mailTime);
        if (c.clickMailCheck)
            SetCheck(mail, IDC_MC_CHECK, true);
        App().boxAnswer = c.answer;
        // Drops boxes that came up while the page was being filled; the count below is for OK
        // alone.
        TakeBoxes();
        HWND h = dialog->GetSafeHwnd();
        Press(h, IDOK);
        Pump();
        const std::vector<std::string> boxes = TakeBoxes();
        if (c.box) {
            // Just one box is allowed, so a refusal must not be followed by the checks of other
            // pages.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(IsOpen(), c.refused);
        if (IsOpen()) {
            Press(h, IDCANCEL);
            Pump();
            // A dialog left open would only be activated by the next OpenPrefs, and the case after
            // it would run on old values.
            ASSERT_FALSE(IsOpen());
        }
        App().boxAnswer = IDOK;
    }
}

// Answers the question with No and then with Yes. After the Yes the defaults can't be cancelled:
// the Cancel button is off, and the close box saves as OK does.
TEST_F(PrefsDialog, RestoreDefaultsThenTheCloseBoxSaves)
{
    BCPreferences& prefs = g_owner->m_preferences;
    prefs.m_sortLists = 0;
    prefs.m_fileOptions = 1;
    prefs.SetColor(0, 0x123456);
    // Values other than the defaults are saved first, so that storage has to change for the test
    // to pass.
    prefs.Save();
    BCPrefsDialog* dialog = OpenPrefs();
    ASSERT_TRUE(dialog);
    HWND h = dialog->GetSafeHwnd();
    App().boxAnswer = IDNO;
    Press(h, IDC_PREFS_RESTORE);
    EXPECT_FALSE(dialog->HasRestoredDefaults());
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDCANCEL)));
    App().boxAnswer = IDYES;
    Press(h, IDC_PREFS_RESTORE);
    // Two boxes were collected, one for each press, so the No was asked for and not just skipped.
    ASSERT_EQ(TakeBoxes().size(), 2u);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDCANCEL)));
    // The pages show the defaults at once.
    EXPECT_TRUE(Checked(Page(dialog, PREFS_TAB_CONTACT_LIST), IDC_CL_SORT));
    EXPECT_TRUE(Checked(Page(dialog, PREFS_TAB_EVENTS), IDC_EV_FILE_SHOW));
    EXPECT_FALSE(Checked(Page(dialog, PREFS_TAB_EVENTS), IDC_EV_FILE_REFUSE));
    ::SendMessageA(h, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsOpen());
    BCPreferences stored;
    // Set to the opposite of the expected value, so the 1 below must come from Load and not from
    // the constructor.
    stored.m_sortLists = 0;
    stored.Load();
    EXPECT_EQ(stored.m_sortLists, 1);
    EXPECT_EQ(stored.m_fileOptions, 4);
    // The test doesn't name the default colour, only that the custom one no longer remains in
    // storage.
    EXPECT_NE(stored.GetColor(0), COLORREF(0x123456));
}

// The second open asks for page 2, but an existing dialog keeps page 5 and no second entry appears
// in the window table.
TEST_F(PrefsDialog, ASecondOpenOnlyActivatesAndAPageEnterChangesNothing)
{
    BCPrefsDialog* dialog = OpenPrefs(5);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetCurrentPage(), 5);
    OpenOwnerPrefs(2);
    Pump();
    EXPECT_EQ(dialog->GetCurrentPage(), 5);
    EXPECT_EQ(g_owner->m_windows.GetCount(), 1);
    // Enter in a page posts 1078 to the dialog, which leaves it open.
    ::SendMessageA(Page(dialog, 5), WM_COMMAND, IDOK, 0);
    Pump();
    EXPECT_TRUE(IsOpen());
}

// The list starts as default, other, default. Removing row 0 is allowed because row 2 is an equal
// copy; the remaining default is then refused. The last part moves the other server down and
// checks that OK stores the new order.
TEST_F(PrefsDialog, TheLastDefaultServerStaysASecondCopyGoes)
{
    // Ten bytes hold the nine characters and the NUL. The text comes from new[] because the global
    // is released with delete[].
    char* host = new char[10];
    strcpy(host, "127.0.0.1");
    delete[] g_defaultServerHost;
    g_defaultServerHost = host;
    g_defaultServerPort = 4000;
    BCServerList& servers = g_owner->m_preferences.m_servers;
    servers.DeleteAll();
    servers.Add(new BCServerEntry("127.0.0.1", 4000, -1));
    servers.Add(new BCServerEntry("kiv.example", 4001, -1));
    servers.Add(new BCServerEntry("127.0.0.1", 4000, -1));
    BCPrefsDialog* dialog = OpenPrefs(PREFS_TAB_SERVERS);
    ASSERT_TRUE(dialog);
    HWND page = Page(dialog, PREFS_TAB_SERVERS);
    HWND list = ::GetDlgItem(page, IDC_SV_LIST);
    // LB_SETCURSEL doesn't notify the parent, so the selection change is sent by hand; without it
    // the page's buttons would keep their old state.
    auto select = [&](int row) {
        ::SendMessageA(list, LB_SETCURSEL, row, 0);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SV_LIST, LBN_SELCHANGE), LPARAM(list));
    };
    select(0);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(page, IDC_SV_UP)));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(page, IDC_SV_DOWN)));
    App().boxAnswer = IDYES;
    Press(page, IDC_SV_REMOVE);
    // The single box is the question, so the protected default was let through because of its
    // copy.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Are you sure you want to delete\nthe server"});
    ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // The rows are now the other server and the last default, which makes row 1 the protected one.
    select(1);
    Press(page, IDC_SV_REMOVE);
    // The refusal comes in place of the question: only this box appears, though the prepared
    // answer is still Yes.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Can't delete default server"});
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // Moving the other server down puts it last.
    select(0);
    Press(page, IDC_SV_DOWN);
    EXPECT_EQ(GetListBoxText(list, 1), "kiv.example - 4001");
    Press(dialog->GetSafeHwnd(), IDOK);
    Pump();
    ASSERT_EQ(servers.GetCount(), 2);
    EXPECT_TRUE(servers.At(0)->Matches("127.0.0.1", 4000));
    EXPECT_TRUE(servers.At(1)->Matches("kiv.example", 4001));
    // Read back from storage into a separate list, since the owner's list in memory would show the
    // new order even if nothing had been saved.
    BCServerList stored;
    stored.Load((std::string(g_ownerKey) + "Prefs\\Servers").c_str(), "");
    ASSERT_EQ(stored.GetCount(), 2);
    EXPECT_TRUE(stored.At(1)->Matches("kiv.example", 4001));
}

// Sends the messages to the dialog, not to the pages, and so also covers the way the dialog passes
// them on.
TEST_F(PrefsDialog, TheCoresListChangesReachTheirPages)
{
    BCPrefsDialog* dialog = OpenPrefs();
    ASSERT_TRUE(dialog);
    HWND h = dialog->GetSafeHwnd();
    HWND servers = ::GetDlgItem(Page(dialog, PREFS_TAB_SERVERS), IDC_SV_LIST);
    const int before = int(::SendMessageA(servers, LB_GETCOUNT, 0, 0));
    // An added entry stays the core's; a removed one is the page's to free.
    BCServerEntry added("relay.example", 4100, 7);
    ::SendMessageA(h, BC_MSG_SERVERS_CHANGED, 1, LPARAM(&added));
    ::SendMessageA(h, BC_MSG_SERVERS_CHANGED, 1, LPARAM(&added));
    // The second message carries the same entry and adds no row. The entry lives on the stack, so
    // the page has to copy it and must not delete it.
    EXPECT_EQ(::SendMessageA(servers, LB_GETCOUNT, 0, 0), before + 1);
    ::SendMessageA(h, BC_MSG_SERVERS_CHANGED, 0, LPARAM(new BCServerEntry("relay.example", 4100, 7)));
    // The removal uses a new heap object equal to the first, since the page deletes what it is
    // given and finds its own copy by value.
    EXPECT_EQ(::SendMessageA(servers, LB_GETCOUNT, 0, 0), before);
    HWND externals = ::GetDlgItem(Page(dialog, PREFS_TAB_EXTERNALS), IDC_EX_LIST);
    BCExternalApp game(EXTERNAL_COMMAND, "Game", "", nullptr, nullptr, "c:\\game.exe", nullptr, nullptr, 12);
    ::SendMessageA(h, BC_MSG_EXTERNALS_CHANGED, 1, LPARAM(&game));
    EXPECT_EQ(GetListBoxText(externals, 0), "Game");
    // From the heap, unlike the added one: a removed definition is handed over with the message.
    auto* gone =
        new BCExternalApp(EXTERNAL_COMMAND, "Game", "", nullptr, nullptr, "c:\\game.exe", nullptr, nullptr, 12);
    ::SendMessageA(h, BC_MSG_EXTERNALS_CHANGED, 0, LPARAM(gone));
    EXPECT_EQ(::SendMessageA(externals, LB_GETCOUNT, 0, 0), 0);
}

// Stores a connection, makes the choices on the page, and checks the message, the memory and the
// registry after OK.
TEST_F(PrefsDialog, ConnectionPageTypesFirewallAndTheirMessages)
{
    struct Case {
        const char* name;
        int storedType;
        int storedFirewall;
        int modemChosen;
        int behindChosen; // with LAN
        int firewallAfter;
        const char* box; // null: none
    };
    const char* changed =
        "Connection settings have been changed.\nDisconnect and reconnect for the new settings to take "
        "effect.";
    // The reconnect message depends on more than a changed type. Going from LAN to modem shows it
    // only if the firewall was on and is now dropped, going from modem to LAN shows it, and so
    // does switching the firewall on. An unchanged choice shows none.
    const Case cases[] = {
        {"modem, firewall was on", CONNECTION_PERMANENT, 1, 1, 0, 0, changed},
        {"LAN to modem without firewall", CONNECTION_PERMANENT, 0, 1, 0, 0, nullptr},
        {"modem to LAN", CONNECTION_DIALUP, 0, 0, 0, 0, changed},
        {"LAN, firewall chosen", CONNECTION_PERMANENT, 0, 0, 1, 1, changed},
        {"LAN unchanged", CONNECTION_PERMANENT, 1, 0, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BCConnectionSettings& connection = BCPreferences::Connection();
        connection.connectionType = c.storedType;
        connection.firewall = c.storedFirewall;
        BCPrefsDialog* dialog = OpenPrefs(PREFS_TAB_CONNECTION);
        ASSERT_TRUE(dialog);
        HWND page = Page(dialog, PREFS_TAB_CONNECTION);
        // The 16-bit dialer exists only on the Windows 95 family.
        EXPECT_FALSE(IsVisible(::GetDlgItem(page, IDC_CN_DIALER)));
        Choose(page, c.modemChosen ? IDC_CN_MODEM : IDC_CN_LAN);
        // With the modem chosen the firewall radios are off, so the line below clicks one of them
        // only for a LAN.
        EXPECT_EQ(IsEnabled(::GetDlgItem(page, IDC_CN_BEHIND)), !c.modemChosen);
        if (!c.modemChosen)
            Choose(page, c.behindChosen ? IDC_CN_BEHIND : IDC_CN_NOT_BEHIND);
        EXPECT_EQ(IsEnabled(::GetDlgItem(page, IDC_CN_FIREWALL)), !c.modemChosen && c.behindChosen);
        // The name pointers are compared, which is enough here because the case is a reference
        // into the same table; the picture is taken once.
        if (c.name == cases[0].name)
            CaptureScreenshot(dialog->GetSafeHwnd(), "prefs_1547_modem");
        TakeBoxes();
        Press(dialog->GetSafeHwnd(), IDOK);
        Pump();
        const std::vector<std::string> boxes = TakeBoxes();
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(connection.firewall, c.firewallAfter);
        EXPECT_EQ(connection.connectionType, c.modemChosen ? CONNECTION_DIALUP : CONNECTION_PERMANENT);
        BCPreferences stored;
        ReloadInto(stored);
        // Starts as neither of the two valid results, so a value missing from the registry can't
        // pass for 0.
        int firewall = -1;
        ReadRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Firewall", &firewall);
        EXPECT_EQ(firewall, c.firewallAfter);
    }
}

// The events page offers Configure only while sounds are on. The mail page has its own button, and
// both must start the same command.
TEST_F(PrefsDialog, SoundConfigureStartsTheControlPanelCommand)
{
    BCPrefsDialog* dialog = OpenPrefs(PREFS_TAB_EVENTS);
    ASSERT_TRUE(dialog);
    HWND events = Page(dialog, PREFS_TAB_EVENTS), mail = Page(dialog, PREFS_TAB_CHECK_EMAIL);
    SetCheck(events, IDC_EV_PLAY_SOUNDS, false);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(events, IDC_EV_CONFIGURE)));
    SetCheck(events, IDC_EV_PLAY_SOUNDS, true);
    ASSERT_TRUE(IsEnabled(::GetDlgItem(events, IDC_EV_CONFIGURE)));
    Press(events, IDC_EV_CONFIGURE);
    Press(mail, IDC_MC_CONFIGURE);
    const std::pair<std::string, std::string> command{"Rundll32.exe", "Shell32.dll,Control_RunDLL mmsys.cpl,@1"};
    // Two equal records are expected, one for each press, and none for the time the first button
    // was off.
    EXPECT_EQ(g_startedPrograms, (std::vector<std::pair<std::string, std::string>>{command, command}));
}

namespace {
uint32_t ThreeMessages() { return 3; }
uint32_t NoMessages() { return 0; }
const BCEvent* g_shownEvent = nullptr;
// Takes the place of the event viewer: it notes the event it was asked to show and returns a plain
// window, which the opener can enter in the owner's table like a real one.
CWnd* RecordViewer(const BCOpenerRequest& request)
{
    g_shownEvent = static_cast<const BCEvent*>(request.data);
    auto* window = new CWnd;
    window->CreateEx(0, "STATIC", "Viewer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    return window;
}
} // namespace

// Plays the mail connection's part by sending result codes to the dialog, and replaces the message
// count and the viewer. Three dialogs are opened in turn: one ends without mail, one fails, and
// one ends with new mail.
TEST_F(PrefsDialog, MailCheckShowsProgressFailuresAndANoticeOfNewMail)
{
    SetWindowMaker(KIND_EVENT_VIEWER, RecordViewer);
    // Cleared so that the pointer checked at the end can only come from this test.
    g_shownEvent = nullptr;
    BCPrefsDialog* prefs = OpenPrefs(PREFS_TAB_CHECK_EMAIL);
    ASSERT_TRUE(prefs);
    HWND page = Page(prefs, PREFS_TAB_CHECK_EMAIL);
    SetCheck(page, IDC_MC_CHECK, true);
    ::SetDlgItemTextA(page, IDC_MC_SERVER, "127.0.0.1");
    ::SetDlgItemTextA(page, IDC_MC_ACCOUNT, "kivtest");
    // Presses Check Now and looks the dialog up by its kind; null means that none was opened. It
    // serves again for each of the three dialogs.
    auto openCheck = [&]() -> HWND {
        Press(page, IDC_MC_CHECK_NOW);
        Pump();
        BCWindowEntry* entry = g_owner->m_windows.EntryAt(g_owner->m_windows.IndexOfKey(KIND_MAIL_CHECK));
        return entry ? Keep(entry->m_window->GetSafeHwnd()) : nullptr;
    };
    HWND check = openCheck();
    ASSERT_TRUE(check);
    EXPECT_EQ(TextOf(check, IDC_MAIL_STATUS), "Hold on. Checking for E-Mail\n");
    ::SendMessageA(check, BC_MSG_MAIL_CHECK_RESULT, 147, 3);
    EXPECT_EQ(TextOf(check, IDC_MAIL_STATUS),
              "Successfully connected to e-mail server \n3 messages waiting\nDownloading headers...");
    CaptureScreenshot(check, "prefs_1564");
    // The source must be in place before the final result arrives, as the dialog then asks it for
    // the number of new messages.
    SetMailCountSource(NoMessages);
    ::SendMessageA(check, BC_MSG_MAIL_CHECK_RESULT, 144, 0);
    EXPECT_EQ(TextOf(check, IDC_MAIL_STATUS), "Successfully connected to e-mail server \nNo messages waiting");
    // The button reads OK once the check is over, and pressing it closes the dialog.
    EXPECT_EQ(TextOf(check, IDOK), "OK");
    Press(check, IDOK);
    Pump();
    EXPECT_FALSE(::IsWindow(check));
    // A failure names its cause and brings the preferences to this page.
    check = openCheck();
    ASSERT_TRUE(check);
    // Leaves the mail page on purpose, to see below whether a failure changes the page of the open
    // preferences.
    prefs->SelectPage(0);
    ::SendMessageA(check, BC_MSG_MAIL_CHECK_RESULT, 102, 1);
    EXPECT_EQ(TextOf(check, IDC_MAIL_STATUS), "Error connecting to e-mail server.  Please check e-mail server name.");
    ::SendMessageA(check, BC_MSG_MAIL_CHECK_RESULT, 112, 2);
    EXPECT_EQ(TextOf(check, IDC_MAIL_STATUS),
              "Authentication failed.  Make sure your server account name and password are correct.");
    // The open preferences are only brought forward.
    EXPECT_EQ(g_owner->m_windows.GetCount(), 2);
    EXPECT_EQ(prefs->GetCurrentPage(), 0);
    Press(check, IDOK);
    Pump();
    EXPECT_FALSE(g_owner->m_windows.ContainsKey(KIND_MAIL_CHECK));
    // New mail: the dialog goes and a viewer shows the owner's kind-15 notice.
    check = openCheck();
    ASSERT_TRUE(check);
    // With a count of 3 the same final code 144 takes the other way: the dialog closes by itself
    // and the viewer opens.
    SetMailCountSource(ThreeMessages);
    ::SendMessageA(check, BC_MSG_MAIL_CHECK_RESULT, 144, 3);
    Pump();
    // Null puts the normal count back, so the replaced source doesn't reach later tests.
    SetMailCountSource(nullptr);
    EXPECT_FALSE(::IsWindow(check));
    ASSERT_TRUE(g_shownEvent);
    EXPECT_EQ(g_shownEvent->m_kind, EVENT_EMAIL);
    EXPECT_EQ(g_shownEvent->m_uin, 1u);
    const std::string text = g_shownEvent->GetText();
    // The fields are separated by the byte FE, with two empty ones between the first and the
    // owner's name. The literals are split because a hex escape takes all hex digits after it:
    // "\xFE3" would be read as one number.
    EXPECT_EQ(text, std::string("Mailer\xFE\xFE\xFE") + "Owner\xFE" + "3\xFE" + "3");
    EXPECT_TRUE(g_owner->m_windows.ContainsKey(KIND_EVENT_VIEWER));
    SetWindowMaker(KIND_EVENT_VIEWER, nullptr);
}
