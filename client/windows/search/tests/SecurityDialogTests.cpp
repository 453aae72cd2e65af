// The security options on the X display: Save with nothing changed, the
// password checks and the two server changes in turn, the verification
// that a Medium owner must pass, and the ignore list with its database;
// screenshots of the dialog's two pages.
#include "BCContact.h"
#include "BCIgnoreListPage.h"
#include "BCOwner.h"
#include "BCPasswordPage.h"
#include "BCSecurityDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "OwnerEventFiles.h"
#include "RecordKeys.h"
#include "RequestRig.h"
#include "SearchDialogIds.h"
#include <commctrl.h>
#include <cstdio>
#include <functional>
#include <memory>

using namespace guidriver;

namespace {

// Drives the security dialog through its controls and checks what it sends, shows and stores. The
// fixture sets up a database directory and puts the owner at Low, and Open makes the modeless
// dialog. Server replies are posted to the password page by the tests themselves. Where a press
// starts a modal dialog, the press does not return until that dialog ends, so WhenShown or
// AnswerDialog has to be called first; the polling they queue then runs inside the modal loop.
class SecurityDialogs : public RequestRigTest {
protected:
    void SetUp() override
    {
        RequestRigTest::SetUp();
        InstallOwnerRecordKeys();
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        // GetTempPath leaves a trailing backslash, so none is added here. The process id keeps two
        // runs at the same time out of one another's files.
        snprintf(g_databaseDir, sizeof g_databaseDir, "%skiv_security_%lu", temp, ::GetCurrentProcessId());
        ::CreateDirectoryA(g_databaseDir, nullptr);
        OpenOwnerEventFiles(g_owner->GetUin());
        g_ignoreDatabase.Open();
        // Level 10 is Low, at which a save asks for no password; the test of a Medium owner raises
        // it before opening the dialog.
        g_owner->m_preferences.m_securityLevel = 10;
    }

    void TearDown() override
    {
        RequestRigTest::TearDown();
        g_ignoreDatabase.DeleteFiles();
        g_ignoreDatabase.Close();
        g_historyDatabase.Close();
        g_sendLaterDatabase.Close();
        ::RemoveDirectoryA(g_databaseDir);
        g_databaseDir[0] = '\0';
    }

    BCSecurityDialog* Open()
    {
        auto* dialog = new BCSecurityDialog(nullptr);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this method
        // has to return the dialog.
        EXPECT_TRUE(dialog->CreateModeless(IDD_SECURITY));
        dialog->ShowWindow(SW_SHOWNORMAL);
        Pump();
        Track(dialog->GetSafeHwnd());
        return dialog;
    }
};

// Runs the step on the next dialog of that title once it shows, from
// whichever modal loop runs then.
void WhenShown(const char* title, std::function<void(HWND)> step)
{
    // Shared, because the queued function is copied and all copies have to count together.
    auto tries = std::make_shared<int>(0);
    // Held through a pointer so that the lambda can queue itself again. The title is captured as a
    // bare pointer too, so its text must outlive the polling, as the literals passed here do.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        HWND found = FindTopWindow("#32770", title);
        if (!found) {
            // Gives up at the 500th look without reporting a failure. A test notices from what the
            // step should have left behind, such as a title that is still empty.
            if (++*tries < 500)
                RunLater(*poll);
            return;
        }
        step(found);
    };
    RunLater(*poll);
}

// Answers the next dialog of that title with the command once it shows.
void AnswerDialog(const char* title, int command, std::string* seen)
{
    // The title is read before the command is posted, while the window still exists. The string
    // behind seen is written later from the message loop, so it has to outlive that; null means
    // the title is not wanted.
    WhenShown(title, [=](HWND found) {
        if (seen)
            *seen = GetText(found);
        ::PostMessageA(found, WM_COMMAND, command, 0);
    });
}

} // namespace

TEST_F(SecurityDialogs, SaveWithoutChangesSendsNothing)
{
    BCSecurityDialog* dialog = Open();
    HWND h = dialog->GetSafeHwnd();
    EXPECT_EQ(GetText(h), "Security Prefs For: Owner");
    EXPECT_EQ(dialog->GetPageCount(), 2);
    EXPECT_EQ(TextOf(h, IDCANCEL), "Cancel");
    CaptureScreenshot(h, "search_1567");
    Press(h, IDOK);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(TextOf(h, IDCANCEL), "Done") << "no change reads Done at once";
    EXPECT_TRUE(App().boxes.empty());
    dialog->SelectPage(1);
    Pump();
    CaptureScreenshot(h, "search_1568");
    CaptureScreenshot(h, "search_1566");
}

TEST_F(SecurityDialogs, PasswordChecksAndTheChangesGoOutInTurn)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* password;
        const char* retyped;
        const char* box; // null: passes
        uint16_t sent;   // 0: nothing
    };
    // The password box is typed into twice, first with typed and then with password. An entry that
    // is emptied again counts as no change if the retype box is empty too, but retyping alone is
    // refused. Two leading blanks before pw2 do not make a mismatch with a plain pw2.
    const Case cases[] = {
        {"retype only", "x", "", "x", "You must supply a password", 0},
        {"a mismatch", "abc", "abc", "abd", "Confirm password does not match", 0},
        {"a quote", "a'b", "a'b", "a'b", "The field 'Password' can't contain the char \"'\" ", 0},
        {"typed then emptied", "x", "", "", nullptr, 0},
        {"a new password, Low", "pw2", "  pw2", "pw2", nullptr, 1180},
    };
    for (const Case& c : cases) {
        App().boxes.clear();
        BCSecurityDialog* dialog = Open();
        HWND h = dialog->GetSafeHwnd();
        HWND page = dialog->GetPasswordPage()->GetSafeHwnd();
        Type(::GetDlgItem(page, IDC_NEW_PASSWORD), c.typed);
        Type(::GetDlgItem(page, IDC_NEW_PASSWORD), c.password);
        Type(::GetDlgItem(page, IDC_RETYPE_PASSWORD), c.retyped);
        Press(h, IDOK);
        auto sent = Sent();
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_EQ(TextOf(h, IDCANCEL), "Cancel") << c.name;
        } else {
            EXPECT_TRUE(App().boxes.empty()) << c.name << ": Low asks no password";
        }
        if (!c.sent) {
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0]->m_command, c.sent) << c.name;
            EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK))) << c.name << ": waits for the server";
            ::PostMessageA(page, BC_MSG_PASSWORD_REPLY, 114, 0);
            Pump();
            EXPECT_STREQ(g_owner->m_password, "pw2") << c.name;
            EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDOK))) << c.name;
            EXPECT_EQ(TextOf(h, IDCANCEL), "Done") << c.name;
        }
        ::DestroyWindow(h);
        Pump();
    }

    // Password and authorization together: the password first, then the
    // authorization once the password is confirmed.
    BCSecurityDialog* dialog = Open();
    HWND h = dialog->GetSafeHwnd();
    HWND page = dialog->GetPasswordPage()->GetSafeHwnd();
    Type(::GetDlgItem(page, IDC_NEW_PASSWORD), "pw3");
    Type(::GetDlgItem(page, IDC_RETYPE_PASSWORD), "pw3");
    ::CheckRadioButton(page, IDC_AUTH_ALL, IDC_AUTH_REQUIRED, IDC_AUTH_ALL);
    // CheckRadioButton moves the mark but sends no click, so the press supplies the notification
    // by which the page learns of the choice.
    Press(page, IDC_AUTH_ALL);
    Press(h, IDOK);
    auto sent = Sent();
    // One request although two things changed: the second is held until the first is answered.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_command, 1180);
    ::PostMessageA(page, BC_MSG_PASSWORD_REPLY, 114, 0);
    Pump();
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDOK))) << "still waiting for the authorization";
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_command, 1300);
    sent[0]->Seek(0);
    EXPECT_EQ(sent[0]->ReadByte(), 1);
    ::PostMessageA(page, BC_MSG_AUTHORIZATION_REPLY, 114, 0);
    Pump();
    EXPECT_EQ(g_owner->m_authorization, AUTH_ALWAYS);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDOK)));
}

TEST_F(SecurityDialogs, AMediumOwnerVerifiesHisPasswordFirst)
{
    g_owner->m_preferences.m_securityLevel = 20;
    BCSecurityDialog* dialog = Open();
    HWND h = dialog->GetSafeHwnd();
    HWND page = dialog->GetPasswordPage()->GetSafeHwnd();
    ::CheckRadioButton(page, IDC_LEVEL_HIGH, IDC_LEVEL_LOW, IDC_LEVEL_LOW);
    Press(page, IDC_LEVEL_LOW);
    std::string title;
    // Has to be queued before Save is pressed, since the press is not over until the verification
    // is answered.
    AnswerDialog("Password Verification", IDCANCEL, &title);
    Press(h, IDOK);
    Pump();
    EXPECT_EQ(title, "Password Verification");
    EXPECT_EQ(g_owner->m_preferences.m_securityLevel, 20) << "not stored without the password";
    EXPECT_TRUE(dialog->GetPasswordPage()->IsLevelChanged());

    // At Low the level is stored without asking.
    g_owner->m_preferences.m_securityLevel = 10;
    ::CheckRadioButton(page, IDC_LEVEL_HIGH, IDC_LEVEL_LOW, IDC_LEVEL_MEDIUM);
    Press(page, IDC_LEVEL_MEDIUM);
    Press(h, IDOK);
    EXPECT_EQ(g_owner->m_preferences.m_securityLevel, 20);
    EXPECT_EQ(TextOf(h, IDCANCEL), "Done");
}

TEST_F(SecurityDialogs, TheIgnoreListTakesEachUserOnceAndAContactOnlyWhenConfirmed)
{
    auto* contact = new BCContact(2, 2001, "Cleo", "", "", "", AUTH_ALWAYS);
    contact->UpdateDisplayName();
    g_contacts.Add(contact);
    BCSecurityDialog* dialog = Open();
    HWND h = dialog->GetSafeHwnd();
    BCIgnoreListPage* ignore = dialog->GetIgnorePage();
    EXPECT_EQ(ignore->GetUserCount(), 0);

    struct Case {
        const char* name;
        uint32_t uin;
        int boxAnswer;
        bool notice; // a notice dialog shows
        int count;   // users listed afterwards
        bool ignored, stillContact;
    };
    // The order matters, as the counts build on one another: the stranger makes 1, the repeat
    // still shows the notice but adds nothing, the owner and the refused contact leave 1, and the
    // confirmed contact makes 2. That case has to stay last because the others expect contact 2001
    // to exist.
    const Case cases[] = {
        {"a stranger", 3001, IDOK, true, 1, true, false},
        {"the same again", 3001, IDOK, true, 1, true, false},
        {"the owner", 1000, IDOK, false, 1, false, false},
        {"a contact, refused", 2001, IDCANCEL, false, 1, false, true},
        {"a contact, confirmed", 2001, IDOK, true, 2, true, false},
    };
    for (const Case& c : cases) {
        App().boxes.clear();
        App().boxAnswer = c.boxAnswer;
        // Lives on the stack, which works because the message is sent and not posted; the pointer
        // may not be kept past this pass.
        BCContact found(LIST_STATE_REPLY, c.uin, "Someone", "", "", "", AUTH_ALWAYS);
        std::string title;
        // boxAnswer settles the message box that asks about a contact, while the notice is a real
        // dialog and needs an answer queued.
        if (c.notice)
            AnswerDialog("User Added To The Ignore List", IDOK, &title);
        ::SendMessageA(h, BC_MSG_IGNORE_USER, WPARAM(&found), 0);
        Pump();
        EXPECT_EQ(title, c.notice ? "User Added To The Ignore List" : "") << c.name;
        EXPECT_EQ(ignore->GetUserCount(), c.count) << c.name;
        if (c.uin != 1000)
            EXPECT_EQ(g_owner->IsIgnored(c.uin), c.ignored) << c.name;
        EXPECT_EQ(FindContactByUin(2001) != nullptr, c.uin == 2001 ? c.stillContact : true) << c.name;
    }

    // Removing the selected user takes it out of the list and the database.
    HWND page = ignore->GetSafeHwnd();
    HWND list = ::GetDlgItem(page, IDC_IGNORE_LIST);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    EXPECT_TRUE(IsEnabled(::GetDlgItem(page, IDC_IGNORE_REMOVE)));
    Press(page, IDC_IGNORE_REMOVE);
    EXPECT_EQ(ignore->GetUserCount(), 1);
    // Row 0 was 3001, the first one added, so 2001 is the one that remains.
    EXPECT_FALSE(g_owner->IsIgnored(3001));
    EXPECT_TRUE(g_owner->IsIgnored(2001));

    // Esc never removes: the button is not IDCANCEL.
    EXPECT_NE(IDC_IGNORE_REMOVE, IDCANCEL);
}

TEST_F(SecurityDialogs, TheSearchPicksTheUsersToIgnore)
{
    BCSecurityDialog* dialog = Open();
    BCIgnoreListPage* ignore = dialog->GetIgnorePage();
    HWND page = ignore->GetSafeHwnd();
    std::string addText, notice;
    bool searchClosed = false;
    // The search runs modally, its results inside it, the notice inside those.
    WhenShown("Search for users to add to your Ignore List ", [&](HWND search) {
        // The callback has just a window handle, so the search row is found as the first child
        // that contains a value box.
        HWND row = ::GetWindow(search, GW_CHILD);
        while (row && !::GetDlgItem(row, IDC_ROW_VALUE))
            row = ::GetWindow(row, GW_HWNDNEXT);
        ::SetDlgItemTextA(row, IDC_ROW_VALUE, "3005");
        Press(search, IDC_SEARCH_NOW);
        auto* found = new BCContact(LIST_STATE_REPLY, 3005, "Dee", "", "", "", AUTH_ALWAYS);
        // Queued before the contact is posted, because the results open once it arrives and then
        // run their own loop.
        WhenShown("Search Results", [&](HWND results) {
            addText = TextOf(results, IDC_RESULTS_ADD);
            HWND list = ::GetDlgItem(results, IDC_RESULTS_LIST);
            ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // Queued ahead for the same reason: the notice has to be answered before the press on
            // Add can return and the results be closed.
            AnswerDialog("User Added To The Ignore List", IDOK, &notice);
            Press(results, IDC_RESULTS_ADD);
            Press(results, IDCANCEL);
        });
        ::PostMessageA(search, BC_MSG_ADDRESS_NODE_ADDED, 1, LPARAM(found));
    });
    // Returns after the nested dialogs have closed, so the strings captured by reference are still
    // alive while the steps run.
    Press(page, IDC_IGNORE_ADD);
    Pump();
    searchClosed = !FindTopWindow("#32770", "Search for users to add to your Ignore List ");
    EXPECT_EQ(addText, "Add To Ignore List");
    EXPECT_EQ(notice, "User Added To The Ignore List");
    EXPECT_TRUE(searchClosed) << "closing the results closes the search";
    EXPECT_EQ(ignore->GetUserCount(), 1);
    EXPECT_TRUE(g_owner->IsIgnored(3005));
    EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
}
