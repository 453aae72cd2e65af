// The about box, the away-message and fetch dialogs, the missing-external
// dialog and the directory picker on the old-style file dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BCAboutDialog.h"
#include "BCAwayMessageDialog.h"
#include "BCDirDialog.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCFetchDialog.h"
#include "BCNoExternalDialog.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "ClientGlobals.h"
#include "ClientMessages.h"
#include "ClientStartup.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "DialogFacts.h"
#include "DialogTestSteps.h"
#include "GuiDriver.h"
#include "Openers.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "NoticeDialogIds.h"
#include "SmallDialogIds.h"
#include "TestApp.h"
#include <cstring>

namespace {

// Used both for SetOwnerKey and for the BCOwner, so the settings the tests write belong to this
// number's registry branch, which TearDown deletes.
constexpr uint32_t TEST_OWNER = 990078;

// Takes the place of the shared dialog facts during a test, so pressing a link button is recorded
// instead of starting a browser. A test sets answer to choose what the dialog is told about the
// launch; 0 means that it failed.
class LinkRecorder : public BCDialogFacts {
public:
    std::vector<std::string> opened;
    int answer = 1;
    int OpenUrl(const char* address) override
    {
        // A null address is kept as an empty string, because building a std::string from null is
        // undefined. The call still counts in the size of the list.
        opened.push_back(address ? address : "");
        return answer;
    }
};

// Keeps only the text of an error; the other two arguments are dropped. The fetch test counts the
// entries to tell an answer that ends quietly from one that reports.
class ErrorRecorder : public BCCoreWindows {
public:
    std::vector<std::string> errors;
    void ShowError(const char* text, const char*, CWnd*) override { errors.push_back(text ? text : ""); }
};

// The recorders, the owner and the contact are members, and the globals hold plain pointers to
// them. TearDown therefore has to clear those pointers before the fixture is destroyed. Each test
// gets a new fixture, so the recorders start empty.
class MoreDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateSharedGdiResources();
        SetOwnerKey(TEST_OWNER);
        TestApp().Reset();
        SetDialogFacts(&links);
        SetCoreWindows(&windows);
        owner.SetNick("Owner");
        owner.UpdateDisplayName();
        g_owner = &owner;
        user.SetNick("Alice");
        user.UpdateDisplayName();
    }
    void TearDown() override
    {
        // Messages still waiting are handled first, while g_owner and the recorders are in place;
        // later they would meet null pointers.
        guidriver::PumpPending();
        g_owner = nullptr;
        SetCoreWindows(nullptr);
        SetDialogFacts(nullptr);
        // The key has to be read before SetOwnerKey(0) selects another owner. Its closing
        // backslash is taken off for the delete call, and the test for empty is needed because
        // back() on an empty string is undefined.
        std::string key = g_ownerKey;
        if (!key.empty() && key.back() == '\\')
            key.pop_back();
        DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
        SetOwnerKey(0);
        DestroySharedGdiResources();
    }
    // The step gets the window of the running dialog, and the return value is the dialog's modal
    // result. A step that leaves the dialog open yields -7, as the "sent" case of the fetch test
    // shows.
    template <class Dialog>
    INT_PTR RunModal(Dialog& dialog, const std::function<void(HWND)>& step)
    {
        return RunModalStep(dialog, step);
    }
    void Shoot(HWND h, const char* name) { ShootWindow(h, name); }
    LinkRecorder links;
    ErrorRecorder windows;
    BCOwner owner{TEST_OWNER};
    BCContact user{0, 5000};
};

void Press(HWND dialog, int id) { PressButton(dialog, id); }

std::string Text(HWND dialog, int id) { return guidriver::GetText(::GetDlgItem(dialog, id)); }

// The visible top-level window of this thread that holds the control, or
// null; a test that found nothing closes what it opened instead of hanging.
HWND ThreadWindowWith(int controlId)
{
    // The callback must convert to a plain function pointer, so its lambda can capture nothing.
    // The wanted id and the result travel through the LPARAM in this struct instead.
    struct Search {
        int id;
        HWND found;
    } search = {controlId, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            // GetDlgItem looks at direct children only, so a control nested deeper does not count.
            // Hidden windows are passed over, which makes a caller that polls wait until the
            // dialog is really on screen.
            if (::IsWindowVisible(window) && ::GetDlgItem(window, s->id)) {
                s->found = window;
                // FALSE ends the enumeration, so the first match wins.
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

} // namespace

TEST_F(MoreDialogs, AboutShowsTheVersionAndOpensItsPage)
{
    // Each part is cut at 20 characters. Here 11 and 5 characters join to the 16 of "Beta 1.1132
    // Test", which the box must show unchanged.
    std::snprintf(g_versionText, sizeof g_versionText, "%.20s%.20s", "Beta 1.1132", " Test");
    struct Case {
        int answer;
        size_t boxes;
    } cases[] = {{1, 0}, {0, 1}};
    // Both cases must ask for the page exactly once. Answer 1 leaves no message box, while answer
    // 0 leaves one with the failure text. The lists are emptied on each round so that the counts
    // belong to one case.
    for (const Case& c : cases) {
        links.opened.clear();
        links.answer = c.answer;
        TestApp().boxes.clear();
        BCAboutDialog about(nullptr);
        RunModal(about, [&](HWND h) {
            EXPECT_EQ(Text(h, IDC_ABOUT_VERSION), "Beta 1.1132 Test");
            EXPECT_TRUE(guidriver::IsEnabled(::GetDlgItem(h, IDC_HOME_PAGE)));
            if (c.answer)
                Shoot(h, "controls_100");
            Press(h, IDC_HOME_PAGE);
        });
        ASSERT_EQ(links.opened.size(), 1u);
        EXPECT_EQ(links.opened[0], "Orvelline Home Page");
        ASSERT_EQ(TestApp().boxes.size(), c.boxes);
        if (c.boxes)
            EXPECT_EQ(TestApp().boxes[0].text, "Can't launch web browser");
    }
}

TEST_F(MoreDialogs, AwayAndDndMessagesStoreOnlyTheirOwnText)
{
    BCPreferences& prefs = owner.m_preferences;
    prefs.SetSavedAwayMessage("saved away");
    prefs.SetSavedBusyMessage("saved busy");
    prefs.SetAwayMessage("current away");
    prefs.SetBusyMessage("current busy");
    // With a warning on, the dialog would open a further box with its own loop, and the step below
    // would not have the dialog to itself.
    prefs.SetWarning(WARN_AWAY, 0);
    prefs.SetWarning(WARN_DND, 0);
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t status;
        // This goes into m_acceptUrgentInBusy, the stored choice, which the tick box shows at the
        // start. The choice in force, m_acceptUrgentInUse, is set to 1 apart from it, so that a
        // change to 0 can be seen.
        int storedUrgent;
        const char* shown;
        bool urgentShown;
    } cases[] = {
        {"away, not yet away", KIND_AWAY_MESSAGE, 0, 1, "saved away", false},
        {"away, already away", KIND_AWAY_MESSAGE, 0x001, 1, "current away", false},
        {"DND, not yet", KIND_DND_MESSAGE, 0, 1, "saved busy", true},
        {"DND, urgent not stored", KIND_DND_MESSAGE, 0x011, 0, "current busy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.m_statusFlags = c.status;
        prefs.m_acceptUrgentInBusy = c.storedUrgent;
        prefs.m_acceptUrgentInUse = 1;
        // The case before has overwritten one of the two texts, so both are put back. The saved
        // texts need no reset, as the results are checked in the current ones.
        prefs.SetAwayMessage("current away");
        prefs.SetBusyMessage("current busy");
        BCAwayMessageDialog dialog(&owner, c.kind, nullptr);
        RunModal(dialog, [&](HWND h) {
            // With status 0 the edit starts from the saved text, and with the status already set
            // it starts from the current one. Away and DND each use their own pair.
            EXPECT_EQ(Text(h, IDC_AWAY_EDIT), c.shown);
            EXPECT_EQ(guidriver::IsVisible(::GetDlgItem(h, IDC_AWAY_URGENT)), c.urgentShown);
            if (c.urgentShown) {
                EXPECT_EQ(::IsDlgButtonChecked(h, IDC_AWAY_URGENT) == BST_CHECKED, c.storedUrgent == 1);
                if (c.storedUrgent)
                    Shoot(h, "controls_1546_dnd");
                ::CheckDlgButton(h, IDC_AWAY_URGENT, BST_UNCHECKED);
            }
            ::SetDlgItemTextA(h, IDC_AWAY_EDIT, "   back at four");
            Press(h, IDOK);
        });
        bool busy = c.kind == KIND_DND_MESSAGE;
        // The typed text has three leading blanks, which must be gone once stored. The text of the
        // other kind must stay as it was.
        EXPECT_STREQ(prefs.m_awayText, busy ? "current away" : "back at four");
        EXPECT_STREQ(prefs.m_busyText, busy ? "back at four" : "current busy");
        // Unticking the box changes only the choice in force. In "DND, not yet" the stored value
        // is 1 and the box starts ticked; after OK the value in use is 0 and the stored one is
        // still 1. The away dialog touches neither.
        EXPECT_EQ(prefs.m_acceptUrgentInUse, busy ? 0 : 1);
        EXPECT_EQ(prefs.m_acceptUrgentInBusy, c.storedUrgent);
    }
}

// The status warning after the dialog's start runs its own loop inside the
// dialog's: the steps come from a timer, which ticks in that loop too.
TEST_F(MoreDialogs, TheStatusWarningShowsOnceAndItsBoxTurnsItOff)
{
    BCPreferences& prefs = owner.m_preferences;
    struct Case {
        const char* name;
        int32_t kind;
        BCWarning warning;
        int warningOn;
        bool tick;
        bool closeWhileWarned; // the dialog's close waits for the box
        const char* title;     // of the box, or null when none shows
        int warningAfter;
    } cases[] = {
        {"away, ticked", KIND_AWAY_MESSAGE, WARN_AWAY, 1, true, false, "Away Mode", 0},
        {"DND, not ticked", KIND_DND_MESSAGE, WARN_DND, 1, false, false, "DND Mode", 1},
        {"away, closed while warned", KIND_AWAY_MESSAGE, WARN_AWAY, 1, false, true, "Away Mode", 1},
        {"away, warning off", KIND_AWAY_MESSAGE, WARN_AWAY, 0, true, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.SetWarning(c.warning, c.warningOn);
        BCAwayMessageDialog dialog(&owner, c.kind, nullptr);
        std::string title, text;
        bool closePosted = false, answered = false;
        int ticks = 0;
        // The callback returns false to be called again and true when it is done. It captures
        // locals by reference, among them the dialog, which it reaches while DoModal runs below.
        guidriver::RunOnTimer([&] {
            ++ticks;
            HWND box = c.title ? guidriver::FindTopWindow("#32770", c.title) : nullptr;
            if (box && !answered) {
                // The close is posted to the dialog beneath, and the box is answered only on a
                // later tick. That gives the close time to arrive while the box's loop is still
                // running.
                if (c.closeWhileWarned && !closePosted) {
                    ::PostMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0);
                    closePosted = true;
                    return false;
                }
                title = guidriver::GetText(box);
                text = Text(box, IDC_WARNING_TEXT);
                if (c.kind == KIND_AWAY_MESSAGE && c.tick)
                    Shoot(box, "controls_1546_warning");
                ::CheckDlgButton(box, IDC_WARNING_CHECK, c.tick ? BST_CHECKED : BST_UNCHECKED);
                Press(box, IDOK);
                answered = true;
                return false;
            }
            // A second for the box to show (or not), then the dialog ends.
            if (ticks < 20)
                return false;
            // In the closed case the dialog may have ended by itself already. EndDialog is called
            // only on a live modal loop, with -7 marking an end that came from the test.
            if (::IsWindow(dialog.m_hWnd) && dialog.IsModalLoopRunning())
                dialog.EndDialog(-7);
            return true;
        });
        INT_PTR result = dialog.DoModal();
        // When no box is found, title keeps its empty start value, which is what the "warning off"
        // case expects.
        EXPECT_EQ(title, c.title ? c.title : "");
        if (c.title)
            EXPECT_NE(text.find(c.kind == KIND_DND_MESSAGE ? "\"Do not disturb\"" : "unavailable status"),
                      std::string::npos)
                << text;
        // Closed while the box ran: the close came after it, by itself.
        EXPECT_EQ(result == -7, !c.closeWhileWarned);
        EXPECT_EQ(prefs.GetWarning(c.warning), c.warningAfter);
    }
}

TEST_F(MoreDialogs, FetchAnswersEndTheDialog)
{
    // Builds the reply on the heap, since it is handed over through the message's LPARAM and the
    // test does not delete it. Without whole, the last string and the byte are left out, so the
    // reader runs out of data after three strings.
    auto details = [](bool whole) {
        auto* packet = new BCProtocolPacket(280, 3);
        packet->WriteString("ally");
        packet->WriteString("Alice");
        packet->WriteString("Liddell");
        if (whole) {
            packet->WriteString("alice@example.org");
            packet->WriteByte(1);
        }
        return packet;
    };
    // The nick changes only for code 114 with a complete packet. A refused reply keeps "Alice"
    // even though its packet is whole, and a short one closes with 0 and no error. Code 122 also
    // closes with 0 silently, while "sent" leaves the dialog waiting.
    struct Case {
        const char* name;
        UINT message;
        WPARAM code;
        bool whole;
        INT_PTR result;
        size_t errors;
        const char* nick;
    } cases[] = {
        {"details", BC_MSG_USER_DETAILS_REPLY, 114, true, 1, 0, "ally"},
        {"details cut short", BC_MSG_USER_DETAILS_REPLY, 114, false, 0, 0, "Alice"},
        {"details refused", BC_MSG_USER_DETAILS_REPLY, 110, true, 0, 1, "Alice"},
        {"not sent", B_WM_TRANSFER_COMMAND, 110, false, 0, 1, "Alice"},
        {"not sent, a code without a text", B_WM_TRANSFER_COMMAND, 122, false, 0, 0, "Alice"},
        {"sent", B_WM_TRANSFER_COMMAND, 114, false, -7, 0, "Alice"},
        {"aborted", B_MSG_REQUEST_ABORTED, 104, false, 0, 1, "Alice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.errors.clear();
        // The first case turns the nick into "ally", so it is set back before each round.
        user.SetNick("Alice");
        BCFetchDialog fetch(&user, 2009, nullptr);
        INT_PTR result = RunModal(fetch, [&](HWND h) {
            if (c.message == BC_MSG_USER_DETAILS_REPLY)
                ::SendMessageA(h, c.message, c.code, LPARAM(details(c.whole)));
            else
                ::SendMessageA(h, c.message, c.code, 0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(windows.errors.size(), c.errors);
        EXPECT_STREQ(user.m_nick, c.nick);
    }
}

// The away answer's notice; its "Don't show again" (disabled) shows the
// user's choice from the send dialogs' away notice.
TEST_F(MoreDialogs, AnAwayAnswerShowsTheNoticeThenTheFetchCloses)
{
    for (int showAway : {1, 0}) {
        SCOPED_TRACE(showAway);
        user.m_options.showAwayMessage = showAway;
        // The 1000 comes back in the BCEvent sent below, together with the contact's 5000, so that
        // the answer fits this request.
        BCFetchDialog fetch(&user, 1000, nullptr);
        std::string shown;
        // With -1 as the start value, a notice that was never found fails the checks below instead
        // of passing as unticked or disabled.
        int ticked = -1, enabled = -1;
        INT_PTR result = RunModal(fetch, [&](HWND h) {
            EXPECT_EQ(guidriver::GetText(h), "Away Message");
            if (showAway)
                Shoot(h, "controls_164_away");
            // Queued before the answer is sent, because the notice is shown while that message is
            // being handled. The step has to run inside the notice's loop and close it there, or
            // SendMessage would not return.
            guidriver::RunLater([&] {
                guidriver::PumpUntilQuiet(100);
                HWND notice = ThreadWindowWith(IDC_NOTICE_AWAY_TEXT);
                if (notice) {
                    EXPECT_EQ(guidriver::GetText(notice), "User Alice Is Away");
                    shown = Text(notice, IDC_NOTICE_AWAY_TEXT);
                    ticked = ::IsDlgButtonChecked(notice, IDC_NOTICE_DONT_SHOW) == BST_CHECKED;
                    enabled = guidriver::IsEnabled(::GetDlgItem(notice, IDC_NOTICE_DONT_SHOW));
                    ::SendMessageA(notice, WM_CLOSE, 0, 0);
                }
            });
            ::SendMessageA(h, BC_MSG_PEER_ANSWER, 0, LPARAM(new BCEvent(1000, 5000, "Out for lunch")));
        });
        EXPECT_EQ(shown, "Out for lunch");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ticked, showAway ? 0 : 1);
        EXPECT_EQ(enabled, 0);
        // Showing and closing the notice must not write the option back.
        EXPECT_EQ(user.m_options.showAwayMessage, showAway);
    }
}

TEST_F(MoreDialogs, MissingExternalNamesItAndOpensItsHomePage)
{
    struct Case {
        const char* url;
        bool enabled;
    } cases[] = {{"http://games.example.org/", true}, {"", false}};
    for (const Case& c : cases) {
        links.opened.clear();
        BCExternalApp app(1, "Quizmaster", "quiz.exe", nullptr, nullptr, nullptr, nullptr, c.url, 1);
        BCNoExternalDialog dialog(&user, &app, 2040, nullptr);
        RunModal(dialog, [&](HWND h) {
            EXPECT_EQ(Text(h, IDC_NO_EXTERNAL_NAME), "Quizmaster");
            EXPECT_EQ(guidriver::IsEnabled(::GetDlgItem(h, IDC_HOME_PAGE)), c.enabled);
            // With an empty address the button is disabled, so the press is left out and the list
            // of opened links has to stay empty.
            if (c.enabled) {
                Shoot(h, "controls_208");
                Press(h, IDC_HOME_PAGE);
            }
        });
        EXPECT_EQ(links.opened, c.enabled ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
}

TEST_F(MoreDialogs, ChosenDirectoryIsThePathCutAtTheName)
{
    // The offset is the index where the name starts. In "C:\Kiv\Files\Junk" that is 13; the cut
    // leaves "C:\Kiv\Files\", and the last backslash goes too. In "C:\Junk" it is 3, and the root
    // keeps its backslash, since "C:" alone would mean the drive's current directory.
    struct Case {
        const char* path;
        WORD offset;
        const char* folder;
    } cases[] = {
        {"C:\\Kiv\\Files\\Junk", 13, "C:\\Kiv\\Files"},
        {"C:\\Junk", 3, "C:\\"},
        {"D:\\a\\Junk", 5, "D:\\a"},
    };
    for (const Case& c : cases) {
        BCDirDialog dialog(FALSE, nullptr, "Junk", OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT, nullptr,
                           nullptr);
        // The dialog is not run here. Its structure is filled by hand with a result, and the
        // buffer has to live as long as lpstrFile points to it.
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.path);
        dialog.m_ofn.lpstrFile = buffer;
        dialog.m_ofn.nFileOffset = c.offset;
        EXPECT_EQ(std::string(dialog.GetChosenDirectory().GetString()), c.folder) << c.path;
    }
}

// The picker on the system's old-style dialog, which shows itself only once
// its loop is idle: the steps come from a timer. "Create Dir" makes the
// folder where the dialog stands and lists it; the same name again fails
// with a box; OK gives the folder shown.
TEST_F(MoreDialogs, DirectoryPickerCreatesAFolderWhereItStands)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    // GetTempPath ends its result with a backslash, so none is added. The process id keeps runs at
    // the same time out of each other's folder.
    std::string start = std::string(temp) + "kiv_dir_picker_" + std::to_string(::GetCurrentProcessId());
    std::string made = start + "\\made";
    ::RemoveDirectoryA(made.c_str());
    // A start folder left by an earlier run is accepted. The folder inside it was removed just
    // above, because the first creation has to succeed.
    ASSERT_TRUE(::CreateDirectoryA(start.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    BCDirDialog dialog(FALSE, nullptr, "Junk", OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT, nullptr,
                       nullptr);
    BCDirDialog::Prepare(dialog, start.c_str());
    // These start with the opposite of what is expected, so a step that never ran fails the test.
    bool hidden = false, listedBefore = true, listedAfter = false, createdThere = false;
    int state = 0, ticks = 0;
    HWND picker = nullptr;
    auto nameDialog = [] { return guidriver::FindTopWindow("#32770", "Create Dir"); };
    auto listed = [&] {
        // The list shows folders in square brackets. The start index -1 searches the whole list,
        // and the match is exact apart from case.
        return ::SendDlgItemMessageA(picker, IDC_DIR_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("[made]")) != LB_ERR;
    };
    // One step for each state: 0 finds the picker and presses "Create Dir", 1 enters the name, 2
    // checks the result and presses again, 3 enters the same name, and 4 presses OK. A state that
    // finds its window not ready returns false and tries again on the next tick.
    guidriver::RunOnTimer([&] {
        // The limit keeps a missing window from hanging the run. The name dialog is cancelled
        // before the picker, because its loop runs inside the picker's.
        if (++ticks > 400) {
            ADD_FAILURE() << "stuck in state " << state;
            if (HWND name = nameDialog())
                Press(name, IDCANCEL);
            if (HWND any = picker ? picker : ThreadWindowWith(IDCANCEL))
                ::PostMessageA(any, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        switch (state) {
        case 0:
            if (!(picker = ThreadWindowWith(IDC_DIR_LIST)))
                return false;
            hidden = !guidriver::IsVisible(::GetDlgItem(picker, IDC_DIR_NAME_EDIT))
                     && !guidriver::IsVisible(::GetDlgItem(picker, IDC_DIR_FILE_LIST));
            listedBefore = listed();
            Shoot(picker, "controls_1536");
            ::PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDC_CREATE_DIR, BN_CLICKED), 0);
            // The press above was posted, not sent, because "Create Dir" opens a modal dialog; a
            // sent message would hold this callback until that dialog closed.
            ++state;
            return false;
        case 1:
        case 3:
            if (HWND name = nameDialog()) {
                ::SetDlgItemTextA(name, IDC_NAME_EDIT, "made");
                Press(name, IDOK);
                ++state;
            }
            return false;
        case 2:
            // The folder is checked only after the name dialog has gone, when the picker has had
            // its turn to create and list it.
            if (nameDialog())
                return false;
            createdThere = ::GetFileAttributesA(made.c_str()) != INVALID_FILE_ATTRIBUTES;
            listedAfter = listed();
            ::PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDC_CREATE_DIR, BN_CLICKED), 0);
            ++state;
            return false;
        default:
            if (nameDialog())
                return false;
            ::PostMessageA(picker, WM_COMMAND, IDOK, 0);
            return true;
        }
    });
    INT_PTR result = dialog.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(listedBefore);
    EXPECT_TRUE(createdThere);
    EXPECT_TRUE(listedAfter);
    // Only the second creation may complain, so there is exactly one box.
    ASSERT_EQ(TestApp().boxes.size(), 1u);
    // Paths are compared without regard to case, as the Windows file system does by default; the
    // old-style dialog need not keep the case it was given.
    EXPECT_EQ(_stricmp(TestApp().boxes[0].text.c_str(), ("Can't create the directory " + made).c_str()), 0)
        << TestApp().boxes[0].text;
    if (result == IDOK)
        EXPECT_EQ(_stricmp(dialog.GetChosenDirectory().GetString(), start.c_str()), 0)
            << dialog.GetChosenDirectory().GetString();
    ::RemoveDirectoryA(made.c_str());
    ::RemoveDirectoryA(start.c_str());
}
