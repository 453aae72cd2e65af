// The small dialogs: text entry, notice, choice, warning and the owner's
// one-time warnings, each template photographed.
#include "SpineTestSupport.h"

#include "BCChoiceDialog.h"
#include "BCNoticeDialog.h"
#include "BCPrefWarningDialog.h"
#include "BCTextEntryDialog.h"
#include "BCWarningDialog.h"
#include "CoreHandlers.h"
#include "NoticeDialogIds.h"
#include "Registry.h"

namespace {

using Notices = SpineTest;

// Saves a picture of the window and fails if it is nearly blank: four distinct colours are the
// least that pass. The checks are EXPECTs, so a bad picture doesn't stop the calling lambda, which
// still has to press the button that ends the modal loop.
void Shoot(HWND h, const char* name)
{
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(h, name);
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 3u) << name;
}

TEST_F(Notices, TextEntryTrimsChecksOrOnlyShows)
{
    // Byte 0xFE is what gets text refused. Row two types it and expects one error box; row three
    // passes it as initial text with limit 0, where the edit is read-only, and gets it back
    // unchanged. Row one loses the blanks and the tab around "hello there".
    struct {
        int limit;
        const char* initial;
        const char* typed;
        INT_PTR result;
        const char* text;
        size_t boxes;
    } cases[] = {
        {20, nullptr, "  hello there \t", IDOK, "hello there", 0},
        {20, nullptr, "bad\xFEtext", 0, "", 1},
        {0, "fixed\xFEtext", nullptr, IDOK, "fixed\xFEtext", 0},
    };
    for (const auto& c : cases) {
        TestApp().boxes.clear();
        auto& boxes = TestApp().boxes;
        BCTextEntryDialog dlg(&owner, c.limit, 61615, 61616, c.initial, -1, nullptr);
        bool readOnly = false;
        std::string caption, prompt;
        // DoModal doesn't return until the dialog ends, so the steps are queued first and run
        // inside its loop, once m_hWnd exists. What they read goes into locals, because the
        // controls are gone by the time DoModal returns.
        guidriver::RunLater([&] {
            HWND h = dlg.m_hWnd, edit = ::GetDlgItem(h, IDC_TEXT_ENTRY_EDIT);
            readOnly = (::GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0;
            caption = guidriver::GetText(h);
            prompt = guidriver::GetText(::GetDlgItem(h, IDC_TEXT_ENTRY_PROMPT));
            // True for the second row alone: row one expects a text and row three has limit 0. The
            // template is therefore photographed once, before anything is typed.
            if (c.limit == 20 && c.typed && !c.text[0])
                Shoot(h, "spine_181");
            if (c.typed)
                ::SetWindowTextA(edit, c.typed);
            // Refused text leaves the dialog open, and DoModal would then never come back.
            // EndDialog(0) gets the second row out, which is where its expected result 0 comes
            // from; the condition leaves a dialog that has already gone alone.
            guidriver::Click(::GetDlgItem(h, IDOK));
            if (::IsWindow(h) && dlg.IsModalLoopRunning())
                dlg.EndDialog(0);
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.limit;
        EXPECT_EQ(readOnly, c.limit <= 0);
        EXPECT_EQ(caption, "Account Disabled");
        EXPECT_EQ(prompt, "Your account has been disabled given the following reason:");
        if (c.result == IDOK)
            EXPECT_STREQ(dlg.GetText(), c.text);
        // Has to be an ASSERT: boxes[0] below would read past the end of an empty vector.
        ASSERT_EQ(boxes.size(), c.boxes) << c.limit << " " << (c.typed ? c.typed : "");
        if (c.boxes)
            EXPECT_EQ(boxes[0].text, "The field 'About' can't contain escape chars");
    }
}

// Stands in for the core's handlers so that no browser starts. It keeps each address it is asked
// to open and returns answer; with the default 0 the notice dialog is expected to report that the
// browser can't be launched.
class CBrowserlessCore : public BCCoreHandlers {
public:
    std::vector<std::string> opened;
    int answer = 0;
    int OpenUrl(const char* address) override
    {
        opened.push_back(address);
        return answer;
    }
};

TEST_F(Notices, NoticeShowsItsLinkButtonOnlyWithALink)
{
    CBrowserlessCore core;
    SetCoreHandlers(&core);
    TestApp().boxes.clear();
    auto& boxes = TestApp().boxes;
    {
        BCNoticeDialog dlg(&owner, "Connection", "Kiv could not connect.", "View Network Status",
                           "http://127.0.0.1/status", -1, 12, nullptr);
        // The link is clicked before Cancel, and both clicks must succeed, so following the link
        // may not close the notice.
        guidriver::RunLater([&] {
            HWND h = dlg.m_hWnd;
            EXPECT_EQ(guidriver::GetText(h), "Connection");
            EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_NOTICE_TEXT)), "Kiv could not connect.");
            Shoot(h, "spine_1561");
            EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, IDC_NOTICE_LINK)));
            EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, IDCANCEL)));
        });
        // Closing by Cancel is expected to give 0, not IDCANCEL. The Escape case below expects the
        // same.
        EXPECT_EQ(dlg.DoModal(), 0);
        // Comparing the whole vector checks the address and also that one click opened it exactly
        // once.
        EXPECT_EQ(core.opened, (std::vector<std::string>{"http://127.0.0.1/status"}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Can't launch web browser");
        EXPECT_EQ(boxes[0].caption, "") << "no caption of its own";
        EXPECT_EQ(boxes[0].type, (UINT)MB_ICONHAND);
    }
    {
        // This time the texts come from string ids, and there is a button label but no address.
        // The label alone must not bring the button up.
        BCNoticeTexts texts{&owner, 61615, 61616, "Open", nullptr, -1, 0, nullptr};
        BCNoticeDialog dlg(texts);
        bool linkShown = true;
        std::string caption;
        guidriver::RunLater([&] {
            linkShown = guidriver::IsVisible(::GetDlgItem(dlg.m_hWnd, IDC_NOTICE_LINK));
            caption = guidriver::GetText(dlg.m_hWnd);
            guidriver::PressKey(::GetDlgItem(dlg.m_hWnd, IDCANCEL), VK_ESCAPE);
        });
        EXPECT_EQ(dlg.DoModal(), 0);
        EXPECT_FALSE(linkShown);
        EXPECT_EQ(caption, "Account Disabled");
    }
    // The core object lives on this function's stack, so the handlers must stop pointing to it
    // before the function returns.
    SetCoreHandlers(nullptr);
}

TEST_F(Notices, ChoiceAnswersTheButtonAndNarrowsWithoutTheFourth)
{
    // Runs one dialog from opening to the pressed button and returns its width in pixels. The
    // second label is null in each run, so button 2 must stay hidden, while button 4 is hidden
    // only when fourth is null.
    auto widthOf = [&](const char* fourth, UINT press, INT_PTR expected, bool shoot) {
        BCChoiceDialog dlg(&owner, "Choose", "Pick one of these.", "First", nullptr, "Third", fourth, nullptr);
        int width = 0;
        bool hidden2 = false, hidden4 = false;
        guidriver::RunLater([&] {
            HWND h = dlg.m_hWnd;
            RECT rc;
            ::GetWindowRect(h, &rc);
            width = rc.right - rc.left;
            hidden2 = !guidriver::IsVisible(::GetDlgItem(h, IDC_CHOICE_BUTTON_2));
            hidden4 = !guidriver::IsVisible(::GetDlgItem(h, IDC_CHOICE_BUTTON_4));
            // Changes the message while the dialog is open; the new text must reach the control at
            // once, not at the next opening.
            dlg.SetMessage("Pick one of these, now.");
            EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_CHOICE_TEXT)), "Pick one of these, now.");
            if (shoot)
                Shoot(h, "spine_145");
            EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, (int)press)));
        });
        // The answer is the button's own number, not its place among the visible ones: with the
        // second button hidden, "Third" still answers 3.
        EXPECT_EQ(dlg.DoModal(), expected);
        EXPECT_TRUE(hidden2);
        EXPECT_EQ(hidden4, fourth == nullptr);
        return width;
    };
    const int full = widthOf("Fourth", IDC_CHOICE_BUTTON_4, 4, false);
    const int narrow = widthOf(nullptr, IDC_CHOICE_BUTTON_1, 1, true);
    widthOf(nullptr, IDC_CHOICE_BUTTON_3, 3, false);
    // The widths are compared with each other and not with fixed numbers, since a dialog's pixel
    // size follows the font and the display scaling.
    EXPECT_LT(narrow, full);
}

TEST_F(Notices, WarningWithOkOnlyCentresOkAndReportsTheBox)
{
    // The rows cover OK with the box ticked, Cancel with it left alone, and the reduced form that
    // has neither Cancel nor check box.
    struct {
        BOOL okOnly;
        BOOL noCheckBox;
        bool tick;
        UINT press;
        INT_PTR result;
    } cases[] = {
        {FALSE, FALSE, true, IDOK, IDOK},
        {FALSE, FALSE, false, IDCANCEL, IDCANCEL},
        {TRUE, TRUE, false, IDOK, IDOK},
    };
    for (const auto& c : cases) {
        BCWarningDialog dlg(&owner, 61437, 61438, -1, 0, c.noCheckBox, c.okOnly, nullptr);
        bool cancelShown = true, checkShown = true;
        int leftGap = 0, rightGap = 0;
        guidriver::RunLater([&] {
            HWND h = dlg.m_hWnd;
            EXPECT_EQ(guidriver::GetText(h), "Send Online Later");
            cancelShown = guidriver::IsVisible(::GetDlgItem(h, IDCANCEL));
            checkShown = guidriver::IsVisible(::GetDlgItem(h, IDC_WARNING_CHECK));
            // GetWindowRect answers in screen coordinates. Mapping both corners into the dialog
            // makes the gaps comparable: with a client width of 200 and OK from 75 to 125, both
            // gaps are 75.
            RECT client, ok;
            ::GetClientRect(h, &client);
            ::GetWindowRect(::GetDlgItem(h, IDOK), &ok);
            ::MapWindowPoints(nullptr, h, (POINT*)&ok, 2);
            leftGap = ok.left;
            rightGap = client.right - ok.right;
            if (!c.okOnly && c.tick)
                Shoot(h, "spine_1562");
            if (c.tick)
                EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, IDC_WARNING_CHECK)));
            EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, (int)c.press)));
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(cancelShown, !c.okOnly);
        EXPECT_EQ(checkShown, !c.noCheckBox);
        // One pixel is allowed for an odd remainder: a 50 pixel button in 201 leaves 75 on one
        // side and 76 on the other.
        if (c.okOnly)
            EXPECT_LE(std::abs(leftGap - rightGap), 1);
        // The box's state is checked only after OK. In the third row the box is hidden and must
        // still read as 0.
        if (c.press == IDOK)
            EXPECT_EQ(dlg.GetCheckState(), c.tick ? 1 : 0);
    }
}

TEST_F(Notices, PreferenceWarningsStoreWhetherTheyShowAgain)
{
    // The stored word says whether the warning shows again, so it is the reverse of the tick: a
    // ticked box stores "No", an unticked one "Yes".
    struct {
        int kind;
        const char* value;
        bool tick;
        const char* stored;
        const char* title;
    } cases[] = {
        {WARNING_KIND_PRIVACY, "Invisible Warning", true, "No", "Privacy Status"},
        {WARNING_KIND_RIGHT_BUTTON, "LeftButton Warning", false, "Yes", "Right mouse button note"},
        {WARNING_KIND_RUNNING, "RunTwice Warning", true, "No", "Opening Kiv Note:"},
        {WARNING_KIND_LAST_STATUS, "LastStatus Warning", true, "No", "Last Status"},
    };
    for (const auto& c : cases) {
        // These warnings are modeless, so the test drives them directly without RunLater. The
        // dialog is created on the heap because it outlives the call that shows it, and the test
        // doesn't delete it.
        auto* dlg = new BCPrefWarningDialog(&owner, c.kind, nullptr);
        ASSERT_TRUE(dlg->CreateModeless(IDD_WARNING));
        // Registered under its kind, so that the ContainsKey check below can tell that closing
        // took the entry out again.
        owner.m_windows.Add(dlg, c.kind, WINDOW_NO_SUBKEY);
        dlg->ShowWindow(SW_SHOWNA);
        HWND h = dlg->m_hWnd;
        EXPECT_EQ(guidriver::GetText(h), c.title);
        EXPECT_FALSE(guidriver::IsVisible(::GetDlgItem(h, IDCANCEL))) << "OK only";
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, IDC_WARNING_CHECK)));
        if (c.tick)
            EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, IDC_WARNING_CHECK)));
        EXPECT_TRUE(guidriver::Click(::GetDlgItem(h, IDOK)));
        // The window may need more messages before it goes, so they are pumped before the window
        // map and the registry are read.
        EXPECT_TRUE(PumpUntilGone(h)) << c.kind;
        EXPECT_FALSE(owner.m_windows.ContainsKey(c.kind));
        // Eight bytes hold "Yes" or "No" with the terminator, and the zero fill keeps the buffer a
        // valid string from the start.
        char value[8] = {};
        ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, g_ownerKey, "Prefs", c.value, value, sizeof value)) << c.value;
        EXPECT_STREQ(value, c.stored) << c.value;
    }
    const BCPrefWarningText* running = FindPrefWarning(WARNING_KIND_RUNNING);
    ASSERT_NE(running, nullptr);
    CString text;
    text.LoadString(running->messageId);
    EXPECT_STREQ(text, "Kiv is already running.  Open it by double-clicking the flower icon in the Windows tray at the "
                       "screen right botton corner.");
    EXPECT_EQ(FindPrefWarning(WARNING_KIND_PRIVACY)->iconNumber, 61);
    // An unknown kind gives null and no default entry, so a caller with an arbitrary kind has to
    // check before using the result.
    EXPECT_EQ(FindPrefWarning(2034), nullptr);
}

} // namespace

namespace {
TEST(StringTable, TextsAsTheProgramShowsThem)
{
    // Texts are compared byte for byte, spelling and line breaks included. %s stays as it is
    // because LoadString doesn't format, and \x92 is the curly apostrophe of Windows code page
    // 1252.
    struct {
        UINT id;
        const char* text;
    } cases[] = {
        {61204, "Message"},
        {61215, "Add to Contact List"},
        {32885, "Close"},
        {61306, "Are you sure?\nThis will cancel the event sent to %s"},
        {61433, "Send Later - Online, Warnning"},
        {61333, "Sorry, I\x92m busy right now, and cannot respond to your request."},
        {61567, "Other incoming event(s) are waiting. In order to receive the next one please click \"Read Next\" or "
                "hit \"Close\"."},
        {61438, "The event will be sent when the user comes online."},
    };
    for (const auto& c : cases) {
        CString text;
        EXPECT_TRUE(text.LoadString(c.id)) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
}
} // namespace
