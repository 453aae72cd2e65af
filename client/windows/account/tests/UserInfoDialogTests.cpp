// The user details dialog on the X display against the core's request
// wrappers: what a contact's pages show, Update with its five replies, the
// owner's Save group by group with its checks, the new-account mode and
// the confirmation; screenshots of the dialog and each page.
#include "BCContact.h"
#include "BCOwner.h"
#include "BCUserInfoDialog.h"
#include "BCUserInfoPages.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "RequestRig.h"
#include "StringUtil.h"
#include "TextHelpers.h"
#include "UserDetailChecks.h"
#include "UserInfoDialogIds.h"
#include <commctrl.h>
#include <functional>

using namespace guidriver;

namespace {

// Both helpers give back raw pointers or handles that the tests go on using while the window is
// up. Open passes the window to Track and AddContact puts the record into g_contacts, so a test
// deletes neither itself.
class UserInfoDialogs : public RequestRigTest {
protected:
    // Checks creation with EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value. The Pump lets work queued during opening run first, so a box raised on
    // opening, such as the owner's confirmation, is already recorded when this returns.
    HWND Open(BCUserInfoDialog* dialog)
    {
        EXPECT_TRUE(dialog->CreateModeless(IDD_USER_INFO));
        dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
        return Track(dialog->GetSafeHwnd());
    }

    // The caller picks the number so that contacts of one test stay apart (2002 and 2003, or 2101
    // and 2102). Nick and e-mail are fixed, and tests compare against them; no home or work
    // details are filled in here.
    BCContact* AddContact(uint32_t uin)
    {
        auto* user = new BCContact(2, uin, "Ann", "Ann", "Lee", "ann@kiv.test", AUTH_AUTHORIZE);
        user->UpdateDisplayName();
        g_contacts.Add(user);
        return user;
    }
};

// Index 0 is the main page, 1 home, 2 work, in tab order. The notes page isn't among the data
// pages and is reached through GetNotesPage. Call it only after the dialog has been opened, since
// the handle comes from the live page window.
HWND Page(BCUserInfoDialog* dialog, int index) { return dialog->GetDataPage(index)->GetSafeHwnd(); }

// Shown on its page, whether or not the page is the current one.
bool Shown(HWND control) { return (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// Meaningful for edit controls only: the same style bit stands for something else in other window
// classes.
bool IsReadOnly(HWND edit) { return (::GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0; }

// TabCtrl_SetCurSel moves the selection without telling the parent, so the notification a click
// would cause is made by hand. Without it the tab would change and the dialog would not hear of
// it. It is sent, not posted, so the dialog has handled it on return.
void SelectTab(HWND dialog, int index)
{
    HWND tabs = ::GetDlgItem(dialog, IDC_INFO_TABS);
    TabCtrl_SetCurSel(tabs, index);
    NMHDR note = {tabs, IDC_INFO_TABS, UINT(TCN_SELCHANGE)};
    ::SendMessageA(dialog, WM_NOTIFY, IDC_INFO_TABS, LPARAM(&note));
}

// The five parts of a user-info answer, each as the core forwards it.
struct Part {
    UINT message;
    // Writes the fields in the order the dialog reads them; the packet carries no field names, so
    // swapping two writes of one type puts values into the wrong fields. Not called for a part
    // that is to fail.
    std::function<void(BCProtocolPacket&)> body;
};
// The order counts: a case names its failing part by index, so 1 means the home reply. Moving an
// entry changes which part fails and which ones arrive before and after it.
std::vector<Part> FiveParts()
{
    return {
        {BC_MSG_USER_DETAILS_REPLY,
         [](BCProtocolPacket& p) {
             // Differs from the nick AddContact gives, "Ann", so finding "Annie" afterwards proves
             // that the reply was stored.
             p.WriteString("Annie");
             p.WriteString("Ann");
             p.WriteString("Lee");
             p.WriteString("");
             p.WriteByte(1);
         }},
        {BC_MSG_HOME_INFO_REPLY,
         [](BCProtocolPacket& p) {
             p.WriteString("1 Main St");
             p.WriteString("Springfield");
             p.WriteString("IL");
             p.WriteShort(1);
             p.WriteString("555-1234");
             p.WriteString("");
             p.WriteString("");
             p.WriteLong(62701);
             p.WriteByte(1);
             p.WriteShort(30);
             // Comes out as the text "4" in the day field of the home page.
             p.WriteByte(4);
             p.WriteByte(7);
             p.WriteShort(71);
         }},
        {BC_MSG_HOME_PAGE_REPLY, [](BCProtocolPacket& p) { p.WriteString("http://127.0.0.1/ann"); }},
        {BC_MSG_WORK_INFO_REPLY,
         [](BCProtocolPacket& p) {
             p.WriteString("2 Mill Rd");
             p.WriteString("Shelbyville");
             p.WriteString("IL");
             p.WriteShort(1);
             p.WriteString("Acme");
             p.WriteString("Engineer");
             p.WriteLong(0);
             p.WriteString("555-9");
             p.WriteString("");
             p.WriteString("");
             p.WriteLong(0);
         }},
        {BC_MSG_WORK_PAGE_REPLY, [](BCProtocolPacket& p) { p.WriteString("http://127.0.0.1/acme"); }},
    };
}

} // namespace

TEST_F(UserInfoDialogs, AContactsPagesShowTheRecordReadOnly)
{
    BCContact* user = AddContact(2001);
    // An empty text is "Not Entered", a missing one nothing; a zip of 0 too.
    SetDetailText(&user->m_homeCity, "");
    user->m_details.m_homeZip = 0;
    user->m_homeCountry = 1;
    // The first argument is 0 for a dialog with a window of its own; the embedded form passes 1.
    auto* dialog = new BCUserInfoDialog(0, user, nullptr);
    HWND h = Open(dialog);
    EXPECT_EQ(GetText(h), "User Info On: Ann");
    EXPECT_EQ(TextOf(h, IDC_INFO_UPDATE), "Update");
    EXPECT_EQ(TextOf(h, IDC_INFO_DONE), "Done");
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_INFO_CLEAR)));
    EXPECT_EQ(TabCtrl_GetItemCount(::GetDlgItem(h, IDC_INFO_TABS)), 4) << "a contact has My Notes";

    HWND main = Page(dialog, 0);
    EXPECT_EQ(TextOf(main, IDC_MAIN_UIN), "2001");
    EXPECT_EQ(TextOf(main, IDC_MAIN_EMAIL), "ann@kiv.test");
    EXPECT_TRUE(IsReadOnly(::GetDlgItem(main, IDC_MAIN_NICK)));
    // Home and work are read before their tabs have been selected, so the pages must be created
    // and filled when the dialog opens, not on the first visit.
    HWND home = Page(dialog, 1);
    // Street and state were left unset and show as blank, while the city set to "" reads "Not
    // Entered". Gender and age show what the BCContact constructor leaves, so a change to those
    // defaults shows up here.
    const struct {
        int id;
        const char* text;
    } shown[] = {
        {IDC_HOME_CITY, "Not Entered"}, {IDC_HOME_ZIP, "Not Entered"}, {IDC_HOME_STREET, ""},
        {IDC_HOME_STATE, ""},           {IDC_HOME_COUNTRY, "USA"},     {IDC_HOME_GENDER, "Not Specified"},
        {IDC_HOME_AGE, "Not Entered"},
    };
    for (const auto& field : shown)
        EXPECT_EQ(TextOf(home, field.id), field.text) << field.id;
    EXPECT_TRUE(Shown(::GetDlgItem(home, IDC_HOME_COUNTRY)));
    EXPECT_FALSE(Shown(::GetDlgItem(home, IDC_HOME_COUNTRY_COMBO))) << "another user's country is a text";
    EXPECT_NE(TextOf(home, IDC_HOME_TIME), "Not Entered") << "the country gives a time zone";
    HWND work = Page(dialog, 2);
    EXPECT_EQ(TextOf(work, IDC_WORK_TIME), "Not Entered") << "no business country";

    CaptureScreenshot(h, "account_1595");
    // One name for each tab, in tab order; the loop's 4 has to match both this list and the number
    // of tabs.
    static const char* const names[] = {"account_1592", "account_1593", "account_1594", "account_1596"};
    for (int i = 0; i < 4; ++i) {
        SelectTab(h, i);
        Pump();
        CaptureScreenshot(h, names[i]);
    }
    // The notes page keeps a changed text in the user's record.
    HWND notes = dialog->GetNotesPage()->GetSafeHwnd();
    // The loop above ended on tab 3, so the notes page is current while the text is typed. Going
    // back to tab 0 leaves it, and the record is checked only after that.
    Type(::GetDlgItem(notes, IDC_NOTES_EDIT), "met at the fair");
    SelectTab(h, 0);
    EXPECT_STREQ(user->m_aboutText, "met at the fair");
}

TEST_F(UserInfoDialogs, UpdateTakesFiveRepliesAndOneFailureShowsOneBox)
{
    struct Case {
        const char* name;
        int failing; // the part that fails, or -1
    };
    const Case cases[] = {{"all five succeed", -1}, {"the home part fails", 1}};
    for (const Case& c : cases) {
        ErrorBoxes().clear();
        // The pointer difference is the case's index, giving 2002 and 2003. This works only while
        // the loop takes its cases by reference; a copy would have an unrelated address.
        BCContact* user = AddContact(2002 + uint32_t(&c - cases));
        auto* dialog = new BCUserInfoDialog(0, user, nullptr);
        HWND h = Open(dialog);
        Press(h, IDC_INFO_UPDATE);
        auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]->m_command, 1530) << c.name;
        // Puts the read position at the start of the packet, where the contact's number is the
        // first field.
        sent[0]->Seek(0);
        EXPECT_EQ(uint32_t(sent[0]->ReadInt()), user->GetUin()) << c.name;
        EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE))) << c.name;
        // One request is answered by five messages, so the count of awaited replies is 5 although
        // a single packet went out.
        EXPECT_EQ(dialog->GetRepliesOutstanding(), 5) << c.name;

        std::vector<Part> parts = FiveParts();
        for (size_t i = 0; i < parts.size(); ++i) {
            // Each part gets its own packet, and a failed one is posted with nothing written to
            // it. The message carries a bare pointer, so the packet has to live until the Pump
            // below has delivered it.
            BCProtocolPacket* packet = Reply(800);
            bool fails = int(i) == c.failing;
            if (!fails)
                parts[i].body(*packet);
            // A failed part comes as the core forwards it: code 132.
            ::PostMessageA(h, parts[i].message, fails ? 132 : 114, LPARAM(packet));
            Pump();
            bool last = i + 1 == parts.size();
            // With no failure the button stays off for parts 0 to 3 and comes back with part 4.
            // When part 1 fails it is back at once and stays on while parts 2 to 4 still arrive.
            if (c.failing < 0) {
                EXPECT_EQ(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE)), last) << c.name << " part " << i;
            } else if (int(i) >= c.failing) {
                EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE))) << c.name << ": enabled at the failure";
            }
        }
        EXPECT_EQ(ErrorBoxes().size(), c.failing < 0 ? 0u : 1u) << c.name;
        EXPECT_STREQ(user->m_nick, "Annie") << c.name;
        EXPECT_EQ(TextOf(Page(dialog, 0), IDC_MAIN_NICK), "Annie") << c.name;
        EXPECT_EQ(TextOf(Page(dialog, 0), IDC_MAIN_EMAIL), "Not Entered") << c.name;
        // Company and business web page come in parts 3 and 4, after the failing part 1. Late
        // replies are therefore still stored although the button is already enabled again.
        EXPECT_EQ(TextOf(Page(dialog, 2), IDC_WORK_COMPANY), "Acme") << c.name;
        EXPECT_STREQ(user->m_details.m_businessWebPage, "http://127.0.0.1/acme") << c.name;
        if (c.failing < 0) {
            EXPECT_EQ(TextOf(Page(dialog, 1), IDC_HOME_CITY), "Springfield") << c.name;
            EXPECT_EQ(TextOf(Page(dialog, 1), IDC_HOME_DAY), "4") << c.name;
            EXPECT_EQ(user->m_details.m_homeZip, 62701) << c.name;
        } else {
            // Null because AddContact sets no city and the failed reply brought none.
            EXPECT_EQ(user->m_homeCity, nullptr) << c.name << ": the failed part stores nothing";
        }
        ::DestroyWindow(h);
        Pump();
    }
}

TEST_F(UserInfoDialogs, TheOwnersSaveSendsOnlyChangedGroupsAfterItsChecks)
{
    g_owner->m_preferences.m_securityLevel = 10;
    struct Case {
        const char* name;
        std::function<void(BCUserInfoDialog*)> edit;
        const char* box; // null: sent
        // Expected packets in sending order; empty when a check stops the save.
        std::vector<uint16_t> commands;
    };
    // Captures by value because the parameters are gone by the time a case runs. Only the pointer
    // to the text is copied, so pass a literal or something else that outlives the table.
    auto typeIn = [](int page, int id, const char* text) {
        return [=](BCUserInfoDialog* d) { Type(::GetDlgItem(Page(d, page), id), text); };
    };
    // All cases edit the same g_owner, so what one saves is there for the next. The home page
    // saved by the first case must not be sent again later: the last case expects 1410 and 1470
    // but no 1420.
    const Case cases[] = {
        {"only the home page", typeIn(1, IDC_HOME_PAGE, "http://127.0.0.1/me"), nullptr, {1420}},
        {"a bad e-mail", typeIn(0, IDC_MAIN_EMAIL, "me@"), "Not a valid e-mail address", {}},
        {"an e-mail typed and emptied",
         [](BCUserInfoDialog* d) {
             Type(::GetDlgItem(Page(d, 0), IDC_MAIN_EMAIL), "a@kiv.test");
             // An empty address passes the check that turns down "me@", and the main group is
             // still sent.
             Type(::GetDlgItem(Page(d, 0), IDC_MAIN_EMAIL), "");
         },
         nullptr,
         {1290}},
        {"birth day 32", typeIn(1, IDC_HOME_DAY, "32"), "The field Birth Day is out of range (1-31)", {}},
        {"a separator in the company",
         typeIn(2, IDC_WORK_COMPANY, "A\xFE"),
         "The field 'Company' can't contain escape chars",
         {}},
        {"home and business",
         [&](BCUserInfoDialog* d) {
             // One field on each of two pages gives two packets, home (1410) before business
             // (1470).
             Type(::GetDlgItem(Page(d, 1), IDC_HOME_CITY), "  Paris");
             Type(::GetDlgItem(Page(d, 2), IDC_WORK_PAGE), "http://127.0.0.1/w");
         },
         nullptr,
         {1410, 1470}},
    };
    for (const Case& c : cases) {
        App().boxes.clear();
        auto* dialog = new BCUserInfoDialog(0, g_owner, nullptr);
        HWND h = Open(dialog);
        EXPECT_EQ(TextOf(h, IDC_INFO_UPDATE), "Save") << c.name;
        EXPECT_EQ(TextOf(h, IDC_INFO_DONE), "Cancel") << c.name;
        EXPECT_TRUE(IsVisible(::GetDlgItem(h, IDC_INFO_CLEAR))) << c.name;
        EXPECT_EQ(TabCtrl_GetItemCount(::GetDlgItem(h, IDC_INFO_TABS)), 3) << c.name << ": no notes on oneself";
        EXPECT_TRUE(Shown(::GetDlgItem(Page(dialog, 1), IDC_HOME_COUNTRY_COMBO))) << c.name;
        EXPECT_FALSE(IsReadOnly(::GetDlgItem(Page(dialog, 0), IDC_MAIN_NICK))) << c.name;
        c.edit(dialog);
        Press(h, IDC_INFO_UPDATE);
        auto sent = Sent();
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            EXPECT_TRUE(App().boxes.empty()) << c.name;
            ASSERT_EQ(sent.size(), c.commands.size()) << c.name;
            for (size_t i = 0; i < sent.size(); ++i)
                EXPECT_EQ(sent[i]->m_command, c.commands[i]) << c.name;
            // Here every packet sent awaits one reply, unlike Update, where one packet awaits
            // five.
            EXPECT_EQ(dialog->GetRepliesOutstanding(), int(c.commands.size())) << c.name;
            EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE))) << c.name;
            // Pairs a request with the message that confirms it. A case that sends another command
            // needs a row here, or its reply never comes and the checks for "Done" and an enabled
            // button fail.
            static const struct {
                uint16_t command;
                UINT message;
            } answers[] = {{1290, BC_MSG_MAIN_INFO_REPLY},
                           {1410, BC_MSG_HOME_INFO_STORED},
                           {1420, BC_MSG_HOME_PAGE_STORED},
                           {1470, BC_MSG_WORK_PAGE_STORED}};
            for (const auto& packet : sent)
                for (const auto& answer : answers)
                    if (answer.command == packet->m_command)
                        ::PostMessageA(h, answer.message, 114, 0);
            Pump();
            // The button read "Cancel" before the save; it changes once the replies are in.
            EXPECT_EQ(TextOf(h, IDC_INFO_DONE), "Done") << c.name;
            EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE))) << c.name;
        }
        // True for the first case only, the one that changes the home page.
        if (&c == cases) {
            EXPECT_STREQ(g_owner->m_homePage, "http://127.0.0.1/me");
            CaptureScreenshot(h, "account_1595_owner");
        }
        if (c.commands.size() == 2) {
            EXPECT_STREQ(g_owner->m_homeCity, "Paris") << "leading blanks are cut";
            EXPECT_STREQ(g_owner->m_details.m_businessWebPage, "http://127.0.0.1/w");
        }
        ::DestroyWindow(h);
        Pump();
    }
}

TEST_F(UserInfoDialogs, NewAccountModeAndConfirmation)
{
    // Without changes, Yes to "Enter One Or More Details?" keeps it open;
    // No stores and ends with 1.
    BCContact account(LIST_STATE_OWNER, 0);
    for (int answer : {IDYES, IDNO}) {
        App().boxes.clear();
        // Sets what the recorded message boxes answer, so it must be in place before anything
        // opens one.
        App().boxAnswer = answer;
        BCUserInfoDialog dialog(&account, nullptr);
        bool openAfterSave = false;
        HWND shown = nullptr;
        // Queued before DoModal because that call blocks until the dialog ends; the step then runs
        // inside the modal loop. The window handle is read there since the window doesn't exist
        // earlier.
        RunLater([&] {
            shown = dialog.GetSafeHwnd();
            Press(shown, IDC_INFO_UPDATE);
            // Still open once the modal loop has run again: ended by the test.
            RunLater([&] {
                // The handle was saved beforehand, so the window can be asked about even if the
                // dialog has already closed.
                openAfterSave = ::IsWindow(shown) != FALSE;
                if (openAfterSave)
                    dialog.EndDialog(7);
            });
        });
        INT_PTR result = dialog.DoModal();
        ASSERT_EQ(App().boxes.size(), 1u) << answer;
        EXPECT_EQ(App().boxes[0].caption, "Confirm...") << answer;
        // 7 is the test's own end code, chosen apart from the dialog's 1. After Yes the dialog is
        // still open and the test ends it with 7; after No it has ended itself with 1.
        EXPECT_EQ(result, answer == IDYES ? 7 : 1) << answer;
        EXPECT_EQ(openAfterSave, answer == IDYES) << answer;
        EXPECT_TRUE(Sent().empty()) << "nothing is sent for a new account";
    }

    // The owner's own details ask for a confirmation once open.
    App().boxes.clear();
    App().boxAnswer = IDOK;
    // The cast selects the constructor that takes only a parent. No contact is passed, and the
    // dialog then shows the owner's details.
    auto* own = new BCUserInfoDialog(static_cast<CWnd*>(nullptr));
    HWND h = Open(own);
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "Please confirm your details.");
    EXPECT_EQ(App().boxes[0].caption, "Confirm Details");
    // Clear only warns.
    Press(h, IDC_INFO_CLEAR);
    ASSERT_EQ(App().boxes.size(), 2u);
    EXPECT_EQ(App().boxes[1].caption, "Don't show my details on the Kiv Global Directory");
    EXPECT_TRUE(Sent().empty());
}

// The form as a host embeds it: child of a plain window, no Done, Update
// only with a user, the notes kept per user, and nothing but the host
// ends it.
TEST_F(UserInfoDialogs, TheEmbeddedFormFollowsItsHostsSelection)
{
    BCContact* ann = AddContact(2101);
    BCContact* bob = AddContact(2102);
    // AddContact names both contacts "Ann"; without a new nick the later check couldn't tell which
    // one the form shows.
    bob->SetNick("Bob");
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 480,
                              nullptr, nullptr));
    HWND hostWindow = Track(host.GetSafeHwnd());
    auto* form = new BCUserInfoDialog(1, nullptr, &host);
    ASSERT_TRUE(form->Create(IDD_USER_INFO_CHILD, &host));
    form->ShowWindow(SW_SHOW);
    Pump();
    HWND h = form->GetSafeHwnd();
    EXPECT_EQ(::GetParent(h), hostWindow);
    RECT placed{};
    ::GetWindowRect(h, &placed);
    // GetWindowRect gives screen coordinates; converted to the host's client area, the form's
    // corner must be at 0,0 wherever the host stands on the display.
    POINT corner = {placed.left, placed.top};
    ::ScreenToClient(hostWindow, &corner);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_INFO_DONE)));
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE))) << "no user yet";
    // The notes tab is there even before a user is set.
    EXPECT_EQ(TabCtrl_GetItemCount(::GetDlgItem(h, IDC_INFO_TABS)), 4);

    form->SetUser(ann);
    Pump();
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE)));
    EXPECT_EQ(TextOf(h, IDC_INFO_UPDATE), "Update");
    EXPECT_EQ(TextOf(Page(form, 0), IDC_MAIN_NICK), "Ann");
    // The notes tab stays selected until the next SetUser, so no tab change can store the text:
    // the change of user has to do it.
    SelectTab(h, 3);
    Type(::GetDlgItem(form->GetNotesPage()->GetSafeHwnd(), IDC_NOTES_EDIT), "met at the fair");
    CaptureScreenshot(hostWindow, "account_1597");

    // Another selection: the old user keeps his notes, the new one shows.
    form->SetUser(bob);
    Pump();
    EXPECT_STREQ(ann->m_aboutText, "met at the fair");
    EXPECT_EQ(TextOf(form->GetNotesPage()->GetSafeHwnd(), IDC_NOTES_EDIT), "");
    EXPECT_EQ(TextOf(Page(form, 0), IDC_MAIN_NICK), "Bob");

    // Update asks for the selected user; a new selection drops the wait.
    Sent();
    Press(h, IDC_INFO_UPDATE);
    // Sent hands over the packets gathered so far and starts afresh. The bare call before the
    // press discards older ones, so the 1 counts this request alone.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(form->GetRepliesOutstanding(), 5);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE)));
    // Done while five replies are awaited: the count must drop to 0, and the button stays off
    // because there is no user to ask for.
    form->SetUser(nullptr);
    Pump();
    EXPECT_EQ(form->GetRepliesOutstanding(), 0);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_INFO_UPDATE)));

    // Esc, Enter, the close box's message and a close request leave it.
    for (UINT message : {UINT(WM_CLOSE), UINT(B_MSG_CLOSE_WINDOW)})
        ::SendMessageA(h, message, 0, 0);
    // Windows turns Esc into IDCANCEL and Enter into IDOK, so sending these commands stands for
    // the keys.
    for (int id : {IDCANCEL, IDOK})
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    // Runs whatever the four messages may have queued, so a delayed close would show in the next
    // check.
    Pump();
    EXPECT_TRUE(::IsWindow(h));
    ::DestroyWindow(hostWindow);
    Pump();
    // Windows destroys child windows with their parent. Only the saved handle is used from here
    // on, not the form pointer.
    EXPECT_FALSE(::IsWindow(h)) << "it goes with its host";
}
