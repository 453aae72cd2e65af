// The details and search dialogs against the Hubrin.exe of this build on
// SQLite, through the client's real session thread and the core's reply
// dispatch: the owner saves his details, fetches them back as a contact's
// details, and searches the directory for himself and for nobody.
#include "BCContact.h"
#include "BCOwner.h"
#include "BCSearchDialog.h"
#include "BCSearchResultsDialog.h"
#include "BCSearchTypePane.h"
#include "BCUserInfoDialog.h"
#include "BCUserInfoPages.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "HubrinRunner.h"
#include "LiveSession.h"
#include "SearchDialogIds.h"
#include "SearchOpeners.h"
#include "SessionRig.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include "UserInfoDialogIds.h"
#include <commctrl.h>

namespace {

// Drives the real dialogs with window messages against a running Hubrin, in one test whose steps
// build on each other: the nickname and city saved first are what the fetch and the search look
// for later. Replies come in while PumpUntil() runs the message loop, so each request is followed
// by a wait on the dialog's own state. Errors collect in g_errors, which is not cleared between
// steps, so one early error also fails the later checks.
CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::vector<std::string> g_errors;
// Takes the place of the core's windows so that an error is recorded as text and can be checked; a
// null text is kept as an empty string.
class RecordingWindows : public BCCoreWindows {
public:
    void ShowError(const char* text, const char*, CWnd*) override { g_errors.push_back(text ? text : ""); }
};

// Selects the whole content first, so the new text replaces the old one.
void Type(HWND edit, const char* text)
{
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, EM_REPLACESEL, TRUE, LPARAM(text));
}

// Sends the command straight to the dialog, so it arrives even if the button is disabled, and
// returns only after the handler has run.
void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog, id)));
}

std::string TextOf(HWND dialog, int id)
{
    // Longer texts are cut to 255 characters; the zeroed buffer gives an empty string when nothing
    // is read.
    char text[256] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

} // namespace

TEST(DirectoryLive, DetailsSavedFetchedAndSearchedOnHubrin)
{
    ASSERT_TRUE(BindClientWinsock());
    RunningHubrin hubrin;
    std::string problem;
    ASSERT_TRUE(hubrin.Start(&problem)) << problem;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    CreateSharedGdiResources();
    RecordingWindows errors;
    SetCoreWindows(&errors);
    App().Reset();
    InstallSearchWindowMakers();

    LiveSession session;
    ASSERT_TRUE(session.SignIn(hubrin.Port()));
    LiveCommandWindow& command = session.command;

    // The dialogs read the owner and the connection state from these globals, so they are set
    // before the first dialog is made.
    g_owner = new BCOwner(2001);
    g_owner->SetNick("Owner");
    g_owners.Add(g_owner);
    g_connectionState = CONNECTION_ONLINE;

    // The owner saves a nickname and a home city: two groups, two answers.
    auto* own = new BCUserInfoDialog(0, g_owner, nullptr);
    ASSERT_TRUE(own->CreateModeless(IDD_USER_INFO));
    HWND h = own->GetSafeHwnd();
    Type(::GetDlgItem(own->GetDataPage(0)->GetSafeHwnd(), IDC_MAIN_NICK), "Zedkiv");
    Type(::GetDlgItem(own->GetDataPage(1)->GetSafeHwnd(), IDC_HOME_CITY), "Paris");
    Press(h, IDC_INFO_UPDATE);
    // Checked right after the press, before any message is pumped, while both answers are still
    // due.
    EXPECT_EQ(own->GetRepliesOutstanding(), 2);
    ASSERT_TRUE(command.PumpUntil([&] { return own->GetRepliesOutstanding() == 0; }, 20000));
    EXPECT_TRUE(g_errors.empty()) << (g_errors.empty() ? "" : g_errors[0]);
    EXPECT_EQ(TextOf(h, IDC_INFO_DONE), "Done");
    ::DestroyWindow(h);

    // The same UIN as a contact: Update brings the stored details back.
    auto* contact = new BCContact(2, 2001, "old", "", "", "", AUTH_AUTHORIZE);
    contact->UpdateDisplayName();
    g_contacts.Add(contact);
    auto* info = new BCUserInfoDialog(0, contact, nullptr);
    ASSERT_TRUE(info->CreateModeless(IDD_USER_INFO));
    h = info->GetSafeHwnd();
    Press(h, IDC_INFO_UPDATE);
    ASSERT_TRUE(command.PumpUntil([&] { return info->GetRepliesOutstanding() == 0; }, 20000));
    EXPECT_TRUE(g_errors.empty()) << (g_errors.empty() ? "" : g_errors[0]);
    // The contact was made with the nickname "old", so this value can only have come from the
    // fetched details.
    EXPECT_STREQ(contact->m_nick, "Zedkiv");
    EXPECT_STREQ(contact->m_homeCity, "Paris");
    EXPECT_EQ(TextOf(info->GetDataPage(1)->GetSafeHwnd(), IDC_HOME_CITY), "Paris");
    ::DestroyWindow(h);

    // A search by nickname finds him; one for a name nobody has finds nobody.
    struct Case {
        const char* value;
        bool found;
    };
    for (const Case& c : {Case{"Zedkiv", true}, Case{"Nobodyhere", false}}) {
        // Cleared for each case, so that the count of boxes below belongs to this search alone.
        App().boxes.clear();
        auto* search = new BCSearchDialog(nullptr);
        ASSERT_TRUE(search->CreateModeless(IDD_SEARCH));
        HWND s = search->GetSafeHwnd();
        HWND row = search->GetRow(0)->GetSafeHwnd();
        // Selecting by message sends no notification, so CBN_SELCHANGE is sent by hand to make the
        // pane run OnFieldChange(), as a user's choice would.
        HWND fields = ::GetDlgItem(row, IDC_ROW_FIELD);
        ::SendMessageA(fields, CB_SETCURSEL, 1, 0);
        ::SendMessageA(row, WM_COMMAND, MAKEWPARAM(IDC_ROW_FIELD, CBN_SELCHANGE), LPARAM(fields));
        ::SetDlgItemTextA(row, IDC_ROW_VALUE, c.value);
        Press(s, IDC_SEARCH_NOW);
        // Shows that the row's value was accepted and the search has really begun; otherwise the
        // wait below would end at once and prove nothing.
        ASSERT_TRUE(search->IsSearching()) << c.value;
        ASSERT_TRUE(command.PumpUntil([&] { return !search->IsSearching(); }, 20000)) << c.value;
        EXPECT_TRUE(g_errors.empty()) << c.value;
        if (c.found) {
            ASSERT_NE(search->GetResults(), nullptr) << c.value;
            // The count and the row are checked separately, since AddFoundUser() raises the count
            // whatever the list does.
            EXPECT_EQ(search->GetResults()->GetFoundCount(), 1);
            EXPECT_EQ(search->GetResults()->GetList().FindByUin(2001) != nullptr, true);
            ::DestroyWindow(search->GetResults()->GetSafeHwnd());
        } else {
            // Exactly one box also rules out a complaint about the row's value.
            ASSERT_EQ(App().boxes.size(), 1u);
            EXPECT_EQ(App().boxes[0].text, "No matching user was found.");
        }
        // Destroying the results reports to the search dialog through Leave(2), and it may be gone
        // by now, so the handle is tested first.
        if (::IsWindow(s))
            ::DestroyWindow(s);
    }

    ClearCoreState();
    g_connectionState = CONNECTION_OFFLINE;
    // errors is a local object, so the core must let go of it before the test returns.
    SetCoreWindows(nullptr);
}
