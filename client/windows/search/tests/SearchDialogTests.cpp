// The user search on the X display against the core's request wrappers:
// adding and removing rows, the checks of the values, the request's
// criteria, the results dialog and its buttons, "Search Again", and a
// search that finds nobody; screenshots of the three templates.
#include "BCContact.h"
#include "BCOwner.h"
#include "BCSearchDialog.h"
#include "BCSearchResultsDialog.h"
#include "BCSearchTypePane.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "Openers.h"
#include "RequestRig.h"
#include "SearchDialogIds.h"
#include "SearchOpeners.h"
#include "UserFields.h"
#include <commctrl.h>
#include <memory>

using namespace guidriver;

namespace {

// Drives the search dialog through window messages and button presses, then reads back its rows,
// message boxes and requests. OpenSearch gets the dialog by way of the owner's window list; the
// tests fill rows with ChooseField and play the server's part by posting found contacts and a
// closing reply to the dialog. Posted messages take effect at the next Pump, so expectations on
// them come after it. Boxes and requests are recorded by the fixture's base, and both are cleared
// or read between steps for the counts to hold.
class SearchDialogs : public RequestRigTest {
protected:
    void SetUp() override
    {
        RequestRigTest::SetUp();
        InstallSearchWindowMakers();
    }

    // Opened as the core opens it: modeless, filed as the owner's kind 2002.
    BCSearchDialog* OpenSearch()
    {
        BCOpenerRequest request;
        request.kind = KIND_SEARCH;
        // The cast is unchecked: it relies on the maker for KIND_SEARCH building a BCSearchDialog.
        auto* dialog = static_cast<BCSearchDialog*>(OpenOrActivate(g_owner, KIND_SEARCH, WINDOW_NO_SUBKEY, request));
        Pump();
        if (dialog)
            Track(dialog->GetSafeHwnd());
        return dialog;
    }
};

HWND Row(BCSearchDialog* dialog, int index) { return dialog->GetRow(index)->GetSafeHwnd(); }

// Chooses the row's field as a user does.
void ChooseField(HWND row, int field)
{
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE has to
    // be sent by hand or the row would keep the operators and value control of its former field.
    HWND combo = ::GetDlgItem(row, IDC_ROW_FIELD);
    ::SendMessageA(combo, CB_SETCURSEL, WPARAM(field), 0);
    ::SendMessageA(row, WM_COMMAND, MAKEWPARAM(IDC_ROW_FIELD, CBN_SELCHANGE), LPARAM(combo));
}

int ComboCount(HWND row, int id) { return int(::SendDlgItemMessageA(row, id, CB_GETCOUNT, 0, 0)); }

// Walks the owner's window list and returns the key of the first entry that holds this window. The
// result is -1 when the window is not filed there, which matches no kind the tests expect.
int WindowKindOf(CWnd* window)
{
    for (int i = 0; i < g_owner->m_windows.GetCount(); ++i)
        if (g_owner->m_windows.EntryAt(i)->m_window == window)
            return g_owner->m_windows.EntryAt(i)->m_key;
    return -1;
}

// The tests put the raw pointer into a posted message's LPARAM and do not delete it, so it belongs
// to the receiving dialog from then on.
BCContact* Found(uint32_t uin, const char* nick, const char* email)
{
    return new BCContact(LIST_STATE_REPLY, uin, nick, "", "", email, AUTH_ALWAYS);
}

void SelectRow(BCSearchResultsDialog* results, int row)
{
    results->GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
}

} // namespace

TEST_F(SearchDialogs, RowsComeAndGoUpToTen)
{
    BCSearchDialog* dialog = OpenSearch();
    ASSERT_NE(dialog, nullptr);
    HWND h = dialog->GetSafeHwnd();
    EXPECT_EQ(GetText(h), "Define Search Cetria");
    EXPECT_EQ(dialog->GetRowCount(), 1);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_LESS)));
    EXPECT_TRUE(IsVisible(::GetDlgItem(Row(dialog, 0), IDC_ROW_LABEL)));
    EXPECT_FALSE(IsVisible(::GetDlgItem(Row(dialog, 0), IDC_ROW_CONNECTOR)));
    EXPECT_EQ(ComboCount(Row(dialog, 0), IDC_ROW_FIELD), USER_FIELD_COUNT);
    EXPECT_EQ(ComboCount(Row(dialog, 0), IDC_ROW_OPERATOR), 1) << "a number offers only Is";

    CRect before;
    ::GetWindowRect(h, &before);
    RECT button;
    ::GetWindowRect(::GetDlgItem(h, IDC_SEARCH_NOW), &button);
    for (int i = 1; i < BCSearchDialog::MAX_ROWS; ++i)
        Press(h, IDC_SEARCH_MORE);
    EXPECT_EQ(dialog->GetRowCount(), 10);
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_MORE))) << "ten rows at most";
    Press(h, IDC_SEARCH_MORE);
    EXPECT_EQ(dialog->GetRowCount(), 10);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_LESS)));
    EXPECT_TRUE(IsVisible(::GetDlgItem(Row(dialog, 1), IDC_ROW_CONNECTOR)));
    CRect after;
    ::GetWindowRect(h, &after);
    RECT rowRect;
    ::GetWindowRect(Row(dialog, 0), &rowRect);
    // A row takes its own height plus a gap of 3: a row 24 high gives a step of 27, and nine added
    // rows make the dialog 243 taller.
    int step = rowRect.bottom - rowRect.top + 3;
    EXPECT_EQ(after.Height() - before.Height(), 9 * step) << "the dialog grows by a row each time";
    RECT moved;
    ::GetWindowRect(::GetDlgItem(h, IDC_SEARCH_NOW), &moved);
    EXPECT_EQ(moved.top - button.top, 9 * step) << "the buttons move down with it";

    Press(h, IDC_SEARCH_LESS);
    EXPECT_EQ(dialog->GetRowCount(), 9);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_MORE)));
    // Six more presses take the nine rows down to three, so indices 1 and 2 below still exist.
    Press(h, IDC_SEARCH_LESS);
    Press(h, IDC_SEARCH_LESS);
    Press(h, IDC_SEARCH_LESS);
    Press(h, IDC_SEARCH_LESS);
    Press(h, IDC_SEARCH_LESS);
    Press(h, IDC_SEARCH_LESS);
    // A text field offers all six operators; a country a choice.
    ChooseField(Row(dialog, 1), 1);
    EXPECT_EQ(ComboCount(Row(dialog, 1), IDC_ROW_OPERATOR), 6);
    ChooseField(Row(dialog, 2), 14);
    // Field 14 swaps the edit box for the choice list; the two must not show together.
    EXPECT_TRUE(IsVisible(::GetDlgItem(Row(dialog, 2), IDC_ROW_CHOICE)));
    EXPECT_FALSE(IsVisible(::GetDlgItem(Row(dialog, 2), IDC_ROW_VALUE)));
    CaptureScreenshot(h, "search_1600");
    CaptureScreenshot(Row(dialog, 1), "search_1599");

    ::SetDlgItemTextA(Row(dialog, 0), IDC_ROW_VALUE, "2001");
    Press(h, IDC_SEARCH_CLEAR_ALL);
    EXPECT_EQ(dialog->GetRowCount(), 1);
    EXPECT_EQ(TextOf(Row(dialog, 0), IDC_ROW_VALUE), "");
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_LESS)));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_MORE)));
}

TEST_F(SearchDialogs, ValuesAreCheckedBeforeTheSearchGoesOut)
{
    struct Case {
        const char* name;
        int field;
        const char* value;
        const char* box; // null: sent
    };
    // The UIN bounds are tested on both sides: 1000 and 2147483647 are refused while 1001 and
    // 2147483646 pass. The refused cases come first and share the dialog with the later ones, so a
    // refusal must leave it usable.
    const Case cases[] = {
        {"UIN 1000", 0, "1000", "The field UIN is out of range (1001-2147483646)"},
        {"UIN 2147483647", 0, "2147483647", "The field UIN is out of range (1001-2147483646)"},
        {"age 0", 5, "0", "The field Age is out of range (1-999)"},
        {"an empty text", 1, "", "The Search field is empty. Please enter requested search details."},
        {"UIN 1001", 0, "1001", nullptr},
        {"UIN 2147483646", 0, "2147483646", nullptr},
        {"a nickname", 1, "ann", nullptr},
    };
    BCSearchDialog* dialog = OpenSearch();
    ASSERT_NE(dialog, nullptr);
    HWND h = dialog->GetSafeHwnd();
    for (const Case& c : cases) {
        App().boxes.clear();
        ChooseField(Row(dialog, 0), c.field);
        ::SetDlgItemTextA(Row(dialog, 0), IDC_ROW_VALUE, c.value);
        Press(h, IDC_SEARCH_NOW);
        // Read once and kept, since Sent() hands over just what went out since the last call.
        auto sent = Sent();
        if (c.box) {
            ASSERT_EQ(App().boxes.size(), 1u) << c.name;
            EXPECT_EQ(App().boxes[0].text, c.box) << c.name;
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(App().boxes.empty()) << c.name;
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]->m_command, 1480) << c.name;
        sent[0]->Seek(0);
        EXPECT_EQ(sent[0]->ReadByte(), 255) << c.name << ": the first connector";
        EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_NOW))) << c.name;
        EXPECT_FALSE(IsEnabled(Row(dialog, 0))) << c.name;
        // Needed for the next case as much as for the check: until the search is stopped, the
        // search button and the row stay disabled.
        Press(h, IDC_SEARCH_STOP);
        EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_NOW))) << c.name;
    }
    EXPECT_EQ(App().boxes.size(), 0u);
}

TEST_F(SearchDialogs, ResultsShowTheUsersAndSearchAgainReturns)
{
    BCSearchDialog* dialog = OpenSearch();
    ASSERT_NE(dialog, nullptr);
    HWND h = dialog->GetSafeHwnd();
    ChooseField(Row(dialog, 0), 1);
    ::SetDlgItemTextA(Row(dialog, 0), IDC_ROW_VALUE, "a");

    // Nobody found: the box, and the criteria stay.
    Press(h, IDC_SEARCH_NOW);
    // Reading the record also empties it, so that the second search below counts 1 and not 2.
    ASSERT_EQ(Sent().size(), 1u);
    ::PostMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    Pump();
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].text, "No matching user was found.");
    EXPECT_EQ(App().boxes[0].caption, "No User Was Found");
    EXPECT_EQ(TextOf(Row(dialog, 0), IDC_ROW_VALUE), "a");
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_NOW)));

    // Three found: the first opens the results in the search's place.
    App().boxes.clear();
    Press(h, IDC_SEARCH_NOW);
    ASSERT_EQ(Sent().size(), 1u);
    ::PostMessageA(h, BC_MSG_ADDRESS_NODE_ADDED, 1, LPARAM(Found(3001, "Ann", "ann@kiv.test")));
    ::PostMessageA(h, BC_MSG_ADDRESS_NODE_ADDED, 1, LPARAM(Found(3002, "Bo", "")));
    ::PostMessageA(h, BC_MSG_ADDRESS_NODE_ADDED, 1, LPARAM(Found(1000, "Owner", "me@kiv.test")));
    ::PostMessageA(h, BC_MSG_SEARCH_REPLY, 114, 0);
    // Posted messages come out in the order they went in, so the three contacts arrive before the
    // closing reply. The same reply led to the box above; here it must stay silent because there
    // are results.
    Pump();
    EXPECT_TRUE(App().boxes.empty()) << "results shown: no box at the end";
    BCSearchResultsDialog* results = dialog->GetResults();
    ASSERT_NE(results, nullptr);
    HWND r = results->GetSafeHwnd();
    Track(r);
    EXPECT_FALSE(::IsWindowVisible(h));
    // The hidden search is filed under the results' kind as well. That leaves KIND_SEARCH free,
    // which lets a second search be opened further down.
    EXPECT_EQ(WindowKindOf(dialog), KIND_SEARCH_RESULTS);
    EXPECT_EQ(WindowKindOf(results), KIND_SEARCH_RESULTS);
    EXPECT_EQ(results->GetFoundCount(), 3);
    EXPECT_EQ(TextOf(r, IDC_RESULTS_COUNT), "Found 3 User(s). Double click on a user in order to add him");

    // Row 1 has no address, so the e-mail button is off. Row 2 has one, yet e-mail and message are
    // both off, since UIN 1000 is the owner himself; adding and info stay on.
    const struct {
        int row;
        bool add, message, email, info;
    } buttons[] = {
        {0, true, true, true, true},
        {1, true, true, false, true},
        {2, true, false, false, true},
    };
    for (const auto& b : buttons) {
        SelectRow(results, b.row);
        EXPECT_EQ(IsEnabled(::GetDlgItem(r, IDC_RESULTS_ADD)), b.add) << b.row;
        EXPECT_EQ(IsEnabled(::GetDlgItem(r, IDC_RESULTS_MESSAGE)), b.message) << b.row;
        EXPECT_EQ(IsEnabled(::GetDlgItem(r, IDC_RESULTS_EMAIL)), b.email) << b.row;
        EXPECT_EQ(IsEnabled(::GetDlgItem(r, IDC_RESULTS_INFO)), b.info) << b.row;
    }
    CaptureScreenshot(r, "search_1598");

    // It cannot be made smaller than it opened.
    MINMAXINFO limits = {};
    ::SendMessageA(r, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    RECT frame;
    ::GetWindowRect(r, &frame);
    EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);

    // Search Again: the results go, the search is back as kind 2002.
    Press(r, IDOK);
    Pump();
    // IDOK is the Search Again button here. The results window is destroyed, while the search
    // dialog was merely hidden and comes back.
    EXPECT_FALSE(::IsWindow(r));
    EXPECT_TRUE(::IsWindowVisible(h));
    EXPECT_EQ(WindowKindOf(dialog), KIND_SEARCH);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SEARCH_NOW)));

    // With another search open, Search Again closes this one.
    Press(h, IDC_SEARCH_NOW);
    ::PostMessageA(h, BC_MSG_ADDRESS_NODE_ADDED, 1, LPARAM(Found(3003, "Cy", "")));
    // No closing reply is posted this time, so Search Again is pressed while the search is still
    // running.
    Pump();
    results = dialog->GetResults();
    ASSERT_NE(results, nullptr);
    r = Track(results->GetSafeHwnd());
    BCSearchDialog* second = OpenSearch();
    ASSERT_NE(second, nullptr);
    // The first dialog is filed as results at this point, so opening a search gives a new dialog
    // instead of bringing the first one forward.
    EXPECT_NE(second, dialog);
    Press(r, IDOK);
    Pump();
    EXPECT_FALSE(::IsWindow(r));
    EXPECT_FALSE(::IsWindow(h)) << "the other search stays, this one closed";
    EXPECT_TRUE(::IsWindow(second->GetSafeHwnd()));
}
