// The small dialogs and the send edit, run as the client runs them, each
// template photographed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BCAwayNoticeDialog.h"
#include "BCConfirmDeleteDialog.h"
#include "BCContact.h"
#include "BCFindDialog.h"
#include "BCNameDialog.h"
#include "BCNetErrorDialog.h"
#include "BCOnlineAlertDialog.h"
#include "BCReasonDialog.h"
#include "BCSendEdit.h"
#include "DialogFacts.h"
#include "DialogTestSteps.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "SmallDialogIds.h"
#include "TestApp.h"

namespace {

// DeleteOwnerKey wipes the registry tree under this owner both before and after each test, so the
// number must not belong to an owner whose settings matter.
constexpr uint32_t TEST_OWNER = 990077;

// Answers the dialogs' calls to BCDialogFacts and keeps their arguments in call order, so a test
// can check both how often a dialog reported and what. The contact pointer is not kept.
class CDialogRecorder : public BCDialogFacts {
public:
    std::vector<std::pair<int, std::string>> authorized;
    std::vector<std::pair<int, int>> released;
    // Set by a test before its dialog starts; the net error dialog's box is expected to open
    // ticked or unticked after it.
    bool reconnect = false;
    void AuthorizeUserFromDialog(BCContact*, int code, const char* reason) override
    {
        // A null reason is stored as an empty string, since building a std::string from a null
        // pointer is undefined.
        authorized.emplace_back(code, reason ? reason : "");
    }
    void ReleaseUserAfterDialog(BCContact*, int kind, int confirmed) override
    {
        released.emplace_back(kind, confirmed);
    }
    bool IsReconnectScheduled() override { return reconnect; }
};

// Works on whatever path g_ownerKey holds at the moment, so it has to run after
// SetOwnerKey(TEST_OWNER) and before SetOwnerKey(0).
void DeleteOwnerKey()
{
    std::string key = g_ownerKey;
    // One trailing backslash is cut, so "A\B\" becomes "A\B". A path of just "\" becomes empty
    // here, which is why emptiness is tested a second time.
    if (!key.empty() && key.back() == '\\')
        key.pop_back();
    // To the registry functions an empty subkey means the root itself, here HKEY_CURRENT_USER, so
    // an empty path deletes nothing.
    if (!key.empty())
        DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
}

// Googletest builds a new fixture for each test, so the recorder and the contact start afresh.
// What is global (the owner key, the dialog facts, the GDI resources, the test app) is set in
// SetUp and, apart from the test app, undone in TearDown.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateSharedGdiResources();
        SetOwnerKey(TEST_OWNER);
        // Clears what an interrupted earlier run may have left, so that no test starts from stored
        // settings.
        DeleteOwnerKey();
        TestApp().Reset();
        // Hands out the address of a member, so TearDown has to replace it with null before the
        // fixture is destroyed.
        SetDialogFacts(&facts);
        user.SetNick("Alice");
        user.UpdateDisplayName();
    }
    void TearDown() override
    {
        // Messages still queued are handled first, while the recorder, the owner key and the
        // shared GDI resources they may need are still there.
        guidriver::PumpPending();
        SetDialogFacts(nullptr);
        DeleteOwnerKey();
        SetOwnerKey(0);
        DestroySharedGdiResources();
    }
    INT_PTR RunModal(BCDialog& dialog, const std::function<void(HWND)>& step) { return RunModalStep(dialog, step); }
    void Shoot(HWND h, const char* name) { ShootWindow(h, name); }
    CDialogRecorder facts;
    BCContact user{0, 5000};
};

void Press(HWND dialog, int id) { PressButton(dialog, id); }

TEST_F(SmallDialogs, ReasonDialogKindsAndAnswers)
{
    // One row drives either way of running the dialog. For a modal row the code is the result of
    // the run; for a modeless row it is what the recorder got through AuthorizeUserFromDialog.
    struct Case {
        const char* name;
        int kind;
        bool modal;
        std::function<void(HWND)> act;
        int code; // modal result or the core's code
        const char* reason;
        size_t boxes;
    };
    // Builds a step that fills in the reason and presses the request button. Only the pointer is
    // captured, which works because the rows pass string literals.
    auto request = [](const char* text) {
        return [text](HWND h) {
            ::SetDlgItemTextA(h, IDC_REASON_EDIT, text);
            Press(h, IDC_REASON_REQUEST);
        };
    };
    auto press = [](int id) { return [id](HWND h) { Press(h, id); }; };
    auto close = [](HWND h) { ::SendMessageA(h, WM_CLOSE, 0, 0); };
    // The dialog manager turns the Esc key into this same command, so the step needs no keyboard
    // focus.
    auto escape = [](HWND h) { ::SendMessageA(h, WM_COMMAND, IDCANCEL, 0); };
    // The answer depends on the kind and on how the dialog runs: kind 12 gives 19 when modal and
    // closed, but 12 when modeless and answered with OK. Requests give 21 and lose their leading
    // blanks, while leaving a request by Cancel, Esc or close gives 20. In the separator row the r
    // of "reason" ends the hex escape; a word starting with a to f would be drawn into it.
    const Case cases[] = {
        {"asks again, with a reason", 15, true, request("   please add me"), 21, "please add me", 0},
        {"asks, Cancel", 15, true, press(3), 20, "", 0},
        {"asks, Esc", 11, true, escape, 20, "", 0},
        {"asks, closed", 11, true, close, 20, "", 0},
        {"a reason with the separator", 11, true, request("bad\xFEreason"), -7, "", 1},
        {"notice, OK", 10, true, press(IDC_REASON_OK), 19, "", 0},
        {"notice, closed", 12, true, close, 19, "", 0},
        {"modeless added to the book", 14, false, press(IDC_REASON_OK), 22, "", 0},
        {"modeless already listed", 12, false, press(IDC_REASON_OK), 12, "", 0},
        {"modeless added", 10, false, press(IDC_REASON_OK), 19, "", 0},
        {"modeless sent, closed", 16, false, close, 19, "", 0},
        {"modeless asks, closed", 15, false, close, 20, "", 0},
        {"modeless asks, request", 15, false, request("why not"), 21, "why not", 0},
    };
    for (const Case& c : cases) {
        // The boxes and the recorded answers pile up across rows, so both lists are emptied to let
        // the counts below belong to this row alone.
        TestApp().boxes.clear();
        facts.authorized.clear();
        if (c.modal) {
            BCReasonDialog dialog(&user, nullptr);
            ASSERT_TRUE(dialog.SetKind(c.kind, "Alice"));
            EXPECT_EQ(RunModal(dialog, c.act), c.code) << c.name;
            EXPECT_EQ(dialog.GetReason(), c.reason) << c.name;
            // A modal dialog reports through its result and GetReason only; the recorder must stay
            // untouched, or the answer would be given twice.
            EXPECT_TRUE(facts.authorized.empty()) << c.name;
        } else {
            auto* dialog = new BCReasonDialog(&user, nullptr);
            ASSERT_TRUE(dialog->SetKind(c.kind, "Alice"));
            ASSERT_TRUE(dialog->CreateModeless(IDD_REASON));
            // The handle is copied while the dialog is open. After the step only this copy is
            // used, not the object, whose life is not the test's to rely on once the window
            // closes.
            HWND h = dialog->m_hWnd;
            ::ShowWindow(h, SW_SHOW);
            guidriver::PumpUntilQuiet(100);
            c.act(h);
            guidriver::PumpUntil([h] { return !::IsWindow(h); }, 2000);
            EXPECT_FALSE(::IsWindow(h)) << c.name;
            // Exactly one answer per dialog. The assertion also guards the two index reads below,
            // which would run past an empty vector.
            ASSERT_EQ(facts.authorized.size(), 1u) << c.name;
            EXPECT_EQ(facts.authorized[0].first, c.code) << c.name;
            EXPECT_EQ(facts.authorized[0].second, c.reason) << c.name;
        }
        EXPECT_EQ(TestApp().boxes.size(), c.boxes) << c.name;
    }

    // The texts, the 101st character and the two faces.
    BCReasonDialog ask(&user, nullptr);
    ask.SetKind(11, "Alice");
    EXPECT_EQ(ask.GetMessage(),
              "Can't add Alice to your Contact List.\nAlice must authorize your request to add him/her.");
    // Kind 17 is refused, yet the same object runs next and is still expected to show the
    // request's title and no OK button, as kind 11 does.
    EXPECT_FALSE(ask.SetKind(17, "Alice"));
    // Filled inside the step and checked after the run, when the edit control no longer exists.
    std::string typed;
    RunModal(ask, [&](HWND h) {
        HWND edit = ::GetDlgItem(h, IDC_REASON_EDIT);
        ::SetFocus(edit);
        // Typed instead of set, because an edit's text limit stops typing but not text set from
        // code. Of 101 characters 100 must remain.
        guidriver::TypeText(edit, std::string(101, 'r').c_str());
        guidriver::PumpUntilQuiet(100);
        typed = guidriver::GetText(edit);
        EXPECT_FALSE(guidriver::IsVisible(::GetDlgItem(h, IDC_REASON_OK)));
        EXPECT_EQ(guidriver::GetText(h), "Privacy - User's authorization is required");
        Shoot(h, "controls_110_ask");
    });
    EXPECT_EQ(typed.size(), 100u);
    BCReasonDialog notice(&user, nullptr);
    notice.SetKind(23, "Alice");
    RunModal(notice, [&](HWND h) {
        EXPECT_FALSE(guidriver::IsVisible(::GetDlgItem(h, IDC_REASON_EDIT)));
        // Two points are mapped at once, which turns the whole button rectangle from screen to
        // client coordinates. Only then can its bottom be compared with the client's: a client
        // height of 100 needs OK to end at 93.
        RECT ok, client;
        ::GetWindowRect(::GetDlgItem(h, IDC_REASON_OK), &ok);
        ::MapWindowPoints(nullptr, h, (POINT*)&ok, 2);
        ::GetClientRect(h, &client);
        EXPECT_EQ(client.bottom - ok.bottom, 7) << "a notice ends 7 pixels below OK";
        Shoot(h, "controls_110_notice");
    });
}

TEST_F(SmallDialogs, ConfirmDeleteAndOnlineAlert)
{
    // The mode decides the check box: 0 hides it, 1 shows it ticked, 2 shows it unticked. The
    // result is compared for modal rows only, the confirmation for all rows.
    struct Case {
        const char* name;
        int mode;
        bool untick;
        bool modal;
        int result;
        int confirmed;
    };
    // With no box the deletion counts as confirmed, 1. With a box the confirmation follows its
    // state when OK is pressed, so unticking it in mode 1 gives 0, just like leaving it alone in
    // mode 2.
    const Case cases[] = {
        {"no box, modal", 0, false, true, 1, 1},         {"no box, modeless", 0, false, false, 0, 1},
        {"ticked box, modeless", 1, false, false, 0, 1}, {"box unticked by the user", 1, true, false, 0, 0},
        {"unticked at start", 2, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        facts.released.clear();
        // The name replaces both %s of the message. The 2014 is the kind that must come back
        // unchanged in ReleaseUserAfterDialog.
        BCConfirmDeleteRequest request = {&user,
                                          "Confirm Delete User",
                                          "This will delete %s from both the Contact List & Address Book.\nDelete %s ?",
                                          "Delete user from the Address Book as well.",
                                          2014,
                                          c.mode,
                                          nullptr};
        // Shared by the modal and the modeless run. It captures the row by reference, which holds
        // because both runs end within the same pass of the loop.
        auto act = [&](HWND h) {
            EXPECT_EQ(guidriver::GetText(h), "Confirm Delete User");
            EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_CONFIRM_TEXT)),
                      "This will delete Alice from both the Contact List & Address Book.\nDelete Alice ?");
            EXPECT_EQ(guidriver::IsVisible(::GetDlgItem(h, IDC_CONFIRM_CHECK)), c.mode != 0) << c.name;
            // Mode 1 occurs in two rows; the second condition keeps it to one photograph, taken
            // with the box still ticked.
            if (c.mode == 1 && !c.untick)
                Shoot(h, "controls_185");
            if (c.untick)
                ::CheckDlgButton(h, IDC_CONFIRM_CHECK, BST_UNCHECKED);
            Press(h, IDOK);
        };
        if (c.modal) {
            BCConfirmDeleteDialog dialog(request);
            EXPECT_EQ(RunModal(dialog, act), c.result) << c.name;
            EXPECT_EQ(dialog.GetConfirmation(), c.confirmed) << c.name;
            continue;
        }
        auto* dialog = new BCConfirmDeleteDialog(request);
        ASSERT_TRUE(dialog->CreateModeless(IDD_CONFIRM_DELETE));
        // Kept for the wait below, since the object is not touched again after the press.
        HWND h = dialog->m_hWnd;
        ::ShowWindow(h, SW_SHOW);
        guidriver::PumpUntilQuiet(100);
        act(h);
        guidriver::PumpUntil([h] { return !::IsWindow(h); }, 2000);
        ASSERT_EQ(facts.released.size(), 1u) << c.name;
        // The pair holds the request's kind first and the confirmation second, so a swapped
        // argument fails here too.
        EXPECT_EQ(facts.released[0], std::make_pair(2014, c.confirmed)) << c.name;
    }
    // No check text is needed in mode 0. Closing the window must give 0, where OK in the same mode
    // gave 1.
    BCConfirmDeleteRequest request = {&user, "Confirm Delete User", "Delete %s ?", nullptr, 2014, 0, nullptr};
    BCConfirmDeleteDialog closed(request);
    EXPECT_EQ(RunModal(closed, [](HWND h) { ::SendMessageA(h, WM_CLOSE, 0, 0); }), 0);

    BCOnlineAlertDialog alert(&user, nullptr);
    RunModal(alert, [&](HWND h) {
        EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_ALERT_TEXT)), "User Alice is Online");
        Shoot(h, "controls_188");
        Press(h, IDOK);
    });
}

TEST_F(SmallDialogs, NetErrorAnswersAndAwayNotice)
{
    // The scheduled flag feeds IsReconnectScheduled, and the expected box value is compared only
    // for button 3.
    struct Case {
        int press;
        bool scheduled, untick;
        INT_PTR result;
        int box;
    };
    // Button 3 ends with 3 and stores the box: 1 if left ticked, 0 if unticked first. Button 1
    // ends with 1, and cancelling gives 0, not the button's own id.
    const Case cases[] = {{1, false, false, 1, 0},
                          {3, true, false, 3, 1},
                          {3, true, true, 3, 0},
                          {2, false, false, 0, 0},
                          {IDCANCEL, false, false, 0, 0}};
    for (const Case& c : cases) {
        // Has to be set before the dialog runs, since the step expects the box to show it already.
        facts.reconnect = c.scheduled;
        BCNetErrorDialog dialog(nullptr, nullptr);
        INT_PTR result = RunModal(dialog, [&](HWND h) {
            EXPECT_EQ(::IsDlgButtonChecked(h, IDC_NET_RECONNECT_CHECK) == BST_CHECKED, c.scheduled);
            if (c.press == 3 && !c.untick)
                Shoot(h, "controls_234");
            if (c.untick)
                ::CheckDlgButton(h, IDC_NET_RECONNECT_CHECK, BST_UNCHECKED);
            Press(h, c.press);
        });
        EXPECT_EQ(result, c.result) << c.press;
        if (c.press == 3) {
            // Read after the window has gone, so the dialog must have copied the box into its
            // member before closing.
            EXPECT_EQ(dialog.m_autoReconnect, c.box);
        }
    }

    // The null second button selects the layout with the "don't show again" box in place of button
    // 3. Both trailing flags are 0, so button 1 and the box are shown disabled.
    BCAwayNoticeTexts away = {
        "User is in away mode", "Away message:", "Leave a Message", nullptr, "User %s Is Away", 0, 0};
    BCAwayNoticeDialog awayNotice(&user, "Out for lunch", GetIcon(24), away, nullptr);
    // Set before the run because OnInitDialog ticks the box from it. The disabled box cannot be
    // changed, so the close must read the same 1 back.
    awayNotice.m_dontShowAgain = 1;
    INT_PTR answer = RunModal(awayNotice, [&](HWND h) {
        EXPECT_EQ(guidriver::GetText(h), "User Alice Is Away");
        EXPECT_FALSE(guidriver::IsEnabled(::GetDlgItem(h, 1)));
        EXPECT_FALSE(guidriver::IsVisible(::GetDlgItem(h, 3)));
        EXPECT_FALSE(guidriver::IsEnabled(::GetDlgItem(h, IDC_NOTICE_DONT_SHOW)));
        EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_NOTICE_AWAY_TEXT)), "Out for lunch");
        Shoot(h, "controls_236_away");
        ::SendMessageA(h, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(awayNotice.m_dontShowAgain, 1) << "read back when closed";
    // A text for the second button selects the other layout: button 3 is shown, the box is hidden
    // and button 2 is relabelled.
    BCAwayNoticeTexts dnd = {"User is in DND (Do Not Disturb) Mode",
                             "DND message:",
                             "Send To Contact List",
                             "Send Urgent",
                             "User %s is in DND mode",
                             1,
                             1};
    BCAwayNoticeDialog dndNotice(&user, "Busy", GetIcon(59), dnd, nullptr);
    answer = RunModal(dndNotice, [&](HWND h) {
        EXPECT_FALSE(guidriver::IsVisible(::GetDlgItem(h, IDC_NOTICE_DONT_SHOW)));
        EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, 2)), "Cancel");
        Shoot(h, "controls_236_dnd");
        Press(h, 3);
    });
    EXPECT_EQ(answer, 3);
}

TEST_F(SmallDialogs, NameDialogRefusesEveryForbiddenCharacter)
{
    // An empty name, a blank one, three control characters and the nine characters that Windows
    // bars from file names. Each must raise one message box and end the run with -7, not IDOK.
    const char* const names[] = {"",    "   ", "a\rb", "a\nb", "a\tb", "a\\b", "a/b",
                                 "a:b", "a*b", "a?b",  "a\"b", "a<b",  "a>b",  "a|b"};
    for (const char* name : names) {
        TestApp().boxes.clear();
        BCNameDialog dialog(nullptr, "Create Dir", "Enter directory name", nullptr);
        EXPECT_EQ(RunModal(dialog,
                           [&](HWND h) {
                               ::SetDlgItemTextA(h, IDC_NAME_EDIT, name);
                               Press(h, IDOK);
                           }),
                  -7)
            << "refused: " << name;
        EXPECT_EQ(TestApp().boxes.size(), 1u) << name;
    }
    // The accepted counterpart: a blank inside the name is kept, while those in front are dropped.
    BCNameDialog dialog("", "Create Dir", "Enter directory name", nullptr);
    EXPECT_EQ(RunModal(dialog,
                       [&](HWND h) {
                           EXPECT_EQ(guidriver::GetText(h), "Create Dir");
                           EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_NAME_PROMPT)), "Enter directory name");
                           ::SetDlgItemTextA(h, IDC_NAME_EDIT, "  Photos 2026");
                           Shoot(h, "controls_184");
                           Press(h, IDOK);
                       }),
              IDOK);
    EXPECT_EQ(dialog.GetName(), "Photos 2026");
}

// A parent that answers find requests from a script of positions.
class CFindParent : public CWnd {
public:
    // Taken from the front, one per request. When the script runs out the answer is -1, a miss.
    std::vector<int> answers;
    std::vector<BCFindRequest> requests;
    std::vector<std::string> texts;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The same message number is passed to BCFindDialog below; everything else takes the
        // normal CWnd route.
        if (message == WM_APP + 1) {
            auto* request = reinterpret_cast<BCFindRequest*>(lParam);
            requests.push_back(*request);
            // The text is copied while the request is being handled, so the later comparison does
            // not depend on memory the dialog owns.
            texts.emplace_back(request->text);
            *result = answers.empty() ? -1 : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

TEST_F(SmallDialogs, FindRestartsFromTheMatchAndAfterAMiss)
{
    CFindParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "History", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    // Traced through the three presses: the first search starts at -1 and finds 7, the second
    // starts at 7 and misses, the third starts at -1 again and finds 3.
    parent.answers = {7, -1, 3};
    BCFindDialog dialog(nullptr, WM_APP + 1, &parent);
    RunModal(dialog, [&](HWND h) {
        ::SetDlgItemTextA(h, IDC_FIND_TEXT, "   ");
        Press(h, IDC_FIND_BUTTON);
        // Inside a lambda a failed assertion leaves only the lambda, so the checks after the run
        // would still be made.
        ASSERT_EQ(TestApp().boxes.size(), 1u);
        EXPECT_EQ(TestApp().boxes[0].text, "Please provide a search string.");
        EXPECT_EQ(TestApp().boxes[0].caption, "Search Results");
        ::SetDlgItemTextA(h, IDC_FIND_TEXT, "  lunch ");
        ::CheckDlgButton(h, IDC_FIND_MATCH_CASE, BST_CHECKED);
        Shoot(h, "controls_258");
        for (int i = 0; i < 3; ++i)
            Press(h, IDC_FIND_BUTTON);
        EXPECT_TRUE(::IsWindow(h)) << "the dialog stays for further searches";
    });
    // Four presses but three requests: the blank search was answered with a message box and never
    // reached the parent.
    ASSERT_EQ(parent.requests.size(), 3u);
    EXPECT_EQ(parent.texts[0], "lunch");
    EXPECT_EQ(parent.requests[0].start, -1);
    EXPECT_EQ(parent.requests[0].matchCase, 1);
    EXPECT_EQ(parent.requests[0].down, 1) << "Down at start";
    EXPECT_EQ(parent.requests[1].start, 7) << "from the match";
    EXPECT_EQ(parent.requests[2].start, -1) << "after a miss from the start";
    // One box for the blank search and one for the miss; the two hits show none.
    ASSERT_EQ(TestApp().boxes.size(), 2u);
    EXPECT_EQ(TestApp().boxes[1].text, "The requested string was not found.");
    parent.DestroyWindow();
}

// A send dialog's parts: the edit and the send button 1102.
class CSendParent : public CWnd {
public:
    int sends = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The low word is the control's id. The notification code is not looked at, but the button
        // is made without BS_NOTIFY, so merely gaining the focus sends nothing that would be
        // counted.
        if (LOWORD(wParam) == 1102)
            ++sends;
        return CWnd::OnCommand(wParam, lParam);
    }
};

TEST_F(SmallDialogs, CtrlEnterPressesSendOnlyWhileItCanBePressed)
{
    CSendParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Send", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr));
    BCSendEdit edit;
    // The edit finds its button by this id, which must match the one given to the send button and
    // counted by the parent.
    edit.m_sendButtonId = 1102;
    ASSERT_TRUE(edit.CreateEx(0, "EDIT", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN,
                              RECT{10, 10, 280, 100}, &parent, 1101));
    CButton send;
    ASSERT_TRUE(send.Create("Send", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 120, 90, 145}, &parent, 1102));
    // Keyboard input goes to the focused window of the foreground thread, so without this the
    // chords could land in another program.
    guidriver::BringToForeground(parent.m_hWnd);
    struct Case {
        bool enabled, visible;
        int sends;
    };
    // Only a button both enabled and visible may be pressed; each of the other rows takes away one
    // of the two.
    for (Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        // Reset for each row, and the focus is put back in the edit below, because a successful
        // chord moves it to the button.
        parent.sends = 0;
        send.EnableWindow(c.enabled);
        send.ShowWindow(c.visible ? SW_SHOW : SW_HIDE);
        ::SetFocus(edit.m_hWnd);
        guidriver::PumpUntilQuiet(200);
        ASSERT_TRUE(guidriver::SendKeyChord({VK_CONTROL, VK_RETURN}));
        guidriver::PumpUntilQuiet(300);
        EXPECT_EQ(parent.sends, c.sends) << c.enabled << c.visible;
        EXPECT_EQ(guidriver::GetText(edit.m_hWnd), "") << "the chord types no line";
        if (c.sends) {
            EXPECT_EQ(::GetFocus(), send.m_hWnd);
        }
    }
    // Enter alone stays a new line.
    ::SetFocus(edit.m_hWnd);
    // The chords left the edit empty, so its whole text is now this one line break, which an edit
    // control stores as CR and LF.
    guidriver::SendKeyChord({VK_RETURN});
    guidriver::PumpUntilQuiet(200);
    EXPECT_EQ(guidriver::GetText(edit.m_hWnd), "\r\n");
    parent.DestroyWindow();
}

} // namespace
