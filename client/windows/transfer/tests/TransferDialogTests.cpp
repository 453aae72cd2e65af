// The file-transfer dialogs on the X display: the progress dialog's texts
// from the thread's events and rates, the caption while minimised, a
// question for another file dropped, the file-exists question's texts,
// resume rule and answers, and the completion texts; screenshots of each.
#include "BCFileEntry.h"
#include "BCFileExistsDialog.h"
#include "BCFileTransferSession.h"
#include "BCTransferDoneDialog.h"
#include "BCTransferProgressDialog.h"
#include "ClientMessages.h"
#include "GuiDriver.h"
#include "TestApp.h"
#include "TransferDialogIds.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

using namespace guidriver;

namespace {

// Drives real dialog windows with the messages and button clicks they get in use, then reads
// texts, enabled states and results back from their controls. The progress dialog is modeless and
// gets its events through SendMessage, so an effect can be checked as soon as the call returns.
// The other dialogs block in DoModal, so a callback queued with RunLater beforehand copies what
// the window shows into locals and clicks a button to end the loop; the comparisons follow after
// DoModal. The fixture resets the shared application object before each test, because the message
// box test depends on what that object records.
CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::string TextOf(HWND dialog, int id) { return GetText(::GetDlgItem(dialog, id)); }

// Sends rather than posts, so the handler has finished on return. That is why the address of a
// local object can be passed as the value.
void Event(HWND dialog, int code, LPARAM value) { ::SendMessageA(dialog, B_WM_CHAT_EVENT, WPARAM(code), value); }

// Gives a new[] copy with one byte more than strlen for the terminator. The pointer travels as an
// event's value, and the test does not delete it afterwards.
char* HeapText(const char* text)
{
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

// Writes a file of exactly the given size into the current directory and returns its full path.
// The handle is opened without sharing, so it must be closed before a dialog looks at the file.
std::string ScratchFile(const char* name, size_t bytes)
{
    char dir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, dir);
    std::string path = std::string(dir) + "\\" + name;
    // CREATE_ALWAYS empties a file left by an earlier run; otherwise a longer leftover would keep
    // its old size and upset the size comparisons.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string data(bytes, 'x');
    DWORD written = 0;
    ::WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
    ::CloseHandle(file);
    return path;
}

class TransferDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The progress bar and slider classes must be registered before a dialog template that
        // uses them is created, or the creation fails.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        App().Reset();
    }
};

} // namespace

// One dialog is taken through a whole transfer, so the order counts: the later percentages, times
// and captions build on the counts, sizes and name set by earlier events.
TEST_F(TransferDialogTest, ProgressShowsCountsBytesRatesAndTheMinimisedCaption)
{
    auto* dialog = new BCTransferProgressDialog(nullptr);
    ASSERT_TRUE(dialog->CreateModeless(IDD_FILE_TRANSFER));
    // The handle is kept on its own because the last check, after WM_CLOSE, asks about the window
    // and no longer touches the object.
    HWND hwnd = dialog->GetSafeHwnd();
    dialog->ShowWindow(SW_SHOWNORMAL);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_REMAINING), "N\\A");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_RATE), "N\\A");

    Event(hwnd, BC_FT_EV_CONNECTED, 0);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_STATUS), "Initiating");
    EXPECT_TRUE(IsEnabled(::GetDlgItem(hwnd, IDC_FT_SKIP)));
    Event(hwnd, BC_FT_EV_ENTRY_COUNT, 3);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_FILE_NUMBER), " 0/3 ");
    // 2 * 1048576 bytes reads as 2.00M, so one M is 1048576 bytes.
    Event(hwnd, BC_FT_EV_TOTAL_BYTES, 2 * 1048576);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_BATCH_BYTES), "0 Bytes of 2.00M");
    Event(hwnd, BC_FT_EV_NICKNAME, LPARAM(HeapText("Bob")));
    EXPECT_EQ(GetText(hwnd), "Kiv - Sending files to Bob");

    BCFileEntry entry;
    entry.SetName("report.txt");
    entry.SetDirectory("C:\\outgoing\\");
    entry.m_directoryFlag = 0;
    // 2000 / 1024 is about 1.95 and is expected as "1K": whole K are cut off, not rounded. The
    // 1000 bytes done later stay below 1024 and so appear as plain bytes.
    entry.m_size = 2000;
    Event(hwnd, BC_FT_EV_ENTRY, LPARAM(&entry));
    Event(hwnd, BC_FT_EV_FILE_NUMBER, 1);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_FILE_NAME), "report.txt");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_DIRECTORY), "C:\\outgoing\\");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_FILE_NUMBER), " 1/3 ");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_FILE_BYTES), "0 Bytes of 1K");
    Event(hwnd, BC_FT_EV_FILE_BYTES, 1000);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_FILE_BYTES), "1000 Bytes of 1K");
    // The bar counts in percent: 1000 of 2000 bytes is position 50.
    EXPECT_EQ(::SendDlgItemMessageA(hwnd, IDC_FT_FILE_PROGRESS, PBM_GETPOS, 0, 0), 50);
    Event(hwnd, BC_FT_EV_BYTES_DONE, 1048576);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_BATCH_BYTES), "1.00M of 2.00M");

    // A remaining time only once there is a rate.
    ::SendMessageA(hwnd, B_WM_TRANSFER_COMMAND, 3725000, 0);
    // 3725000 ms is 3725 s: 3600 for the hour, 120 for two minutes and 5 seconds left.
    EXPECT_EQ(TextOf(hwnd, IDC_FT_ELAPSED), "01:02:05");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_REMAINING), "N\\A");
    ::SendMessageA(hwnd, B_WM_TRANSFER_COMMAND, 4000, 2048);
    // 2097152 - 1048576 leaves 1048576 bytes; at 2048 bytes a second that takes 512 s, which is 8
    // minutes 32 seconds.
    EXPECT_EQ(TextOf(hwnd, IDC_FT_REMAINING), "00:08:32");
    EXPECT_EQ(TextOf(hwnd, IDC_FT_RATE), "2.0 K/Sec");
    CaptureScreenshot(hwnd, "transfer_101");

    // Speed 0 pauses; moving on again says what the side does.
    Event(hwnd, BC_FT_EV_SPEED, 0);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_STATUS), "Paused");
    Event(hwnd, BC_FT_EV_SPEED, 60);
    EXPECT_EQ(TextOf(hwnd, IDC_FT_STATUS), "Sending");
    // The speed event also moves the slider, so the control agrees with a speed that did not come
    // from dragging it.
    EXPECT_EQ(::SendDlgItemMessageA(hwnd, IDC_FT_SPEED, TBM_GETPOS, 0, 0), 60);

    dialog->ShowWindow(SW_MINIMIZE);
    PumpUntilQuiet(300);
    // Both the file (1000 of 2000) and the batch (1048576 of 2097152) stand at half here.
    // Restoring the window must bring the full caption back.
    EXPECT_EQ(GetText(hwnd), "50% Sent to Bob");
    dialog->ShowWindow(SW_RESTORE);
    PumpUntilQuiet(300);
    EXPECT_EQ(GetText(hwnd), "Kiv - Sending files to Bob");

    // A question about another file than the current one is dropped.
    auto* question = new BCProtocolPacket;
    // The current file is number 1 since the file number event, while this packet carries 2 in its
    // first and last fields. It lives on the heap because a posted message is handled only after
    // this code has moved on.
    question->WriteLong(2);
    question->WriteString("C:\\incoming\\report.txt");
    question->WriteLong(10);
    question->WriteLong(0);
    question->WriteLong(2);
    ::PostMessageA(hwnd, B_WM_CHAT_EVENT, BC_FT_EV_QUESTION, LPARAM(question));
    // Without pumping, the posted question would still be waiting and the check for no window
    // would pass without proving anything.
    PumpUntilQuiet(300);
    EXPECT_EQ(FindTopWindow(nullptr, "File Exists"), nullptr);

    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
}

// The local file has 10 bytes. Against 20 incoming bytes there is a rest to fetch and Resume is
// enabled; against 5 or an equal 10 there is none. Each row also ties one button to the answer
// DoModal returns.
TEST_F(TransferDialogTest, FileExistsOffersResumeOnlyForAShorterLocalFile)
{
    const std::string local = ScratchFile("exists.txt", 10);
    struct Case {
        const char* name;
        uint32_t incoming;
        int button;
        INT_PTR answer;
        bool resumable;
    } cases[] = {
        {"longer incoming: resume", 20, IDC_FE_RESUME, BC_FE_RESUME, true},
        {"longer incoming: resume all", 20, IDC_FE_RESUME_ALL, BC_FE_RESUME_ALL, true},
        {"shorter incoming: replace", 5, IDC_FE_REPLACE, BC_FE_REPLACE, false},
        {"same size: replace all", 10, IDC_FE_REPLACE_ALL, BC_FE_REPLACE_ALL, false},
        {"skip", 10, IDC_FE_SKIP, BC_FE_SKIP, false},
        {"skip all", 10, IDC_FE_SKIP_ALL, BC_FE_SKIP_ALL, false},
        {"abort", 10, IDCANCEL, BC_FE_ABORT, false},
    };
    // Only the first case takes the screenshot, as later ones would use the same name.
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument, 0, is the incoming file's time, which the details must show as
        // Unknown.
        BCFileExistsDialog dialog(local.c_str(), c.incoming, 0);
        std::string details, incomingName, incomingDetails;
        bool resumeEnabled = false;
        // Must be queued before DoModal, which does not return until a button ends it. The
        // captured references stay valid because the callback runs inside this pass of the loop.
        RunLater([&] {
            HWND hwnd = dialog.GetSafeHwnd();
            resumeEnabled = IsEnabled(::GetDlgItem(hwnd, IDC_FE_RESUME));
            details = TextOf(hwnd, IDC_FE_LOCAL_DETAILS);
            incomingName = TextOf(hwnd, IDC_FE_INCOMING_NAME);
            incomingDetails = TextOf(hwnd, IDC_FE_INCOMING_DETAILS);
            if (!shot)
                CaptureScreenshot(hwnd, "transfer_1558");
            shot = true;
            // The click comes last, since it ends the dialog and its controls can't be read
            // afterwards.
            Click(::GetDlgItem(hwnd, c.button));
        });
        EXPECT_EQ(dialog.DoModal(), c.answer);
        EXPECT_EQ(resumeEnabled, c.resumable);
        // Only the start is compared, because the rest holds the time at which the scratch file
        // was written.
        EXPECT_EQ(details.rfind("10 Bytes . Modified on ", 0), 0u) << details;
        EXPECT_EQ(incomingName, "exists.txt From Other Computer");
        EXPECT_EQ(incomingDetails, std::to_string(c.incoming) + " Bytes . Modified on  Unknown ");
    }
}

// Files are entries less directories, and skipped files are those less the done ones: 6 - 2 = 4
// with 4 done skips none, 2 - 0 = 2 with 1 done skips one. Open is expected only for a single file
// that arrived, and the folder button only when a folder is given. An empty folder goes with the
// "Sent" title, whose leading spaces are part of the comparison.
TEST_F(TransferDialogTest, CompletionSaysWhatArrivedAndWhatWasSkipped)
{
    const std::string single = ScratchFile("arrived.txt", 3);
    struct Case {
        const char* name;
        uint32_t entries, directories, done;
        const char* singleFile;
        const char* folder;
        const char* title;
        const char* summary;
        bool open, gotoDir;
    } cases[] = {
        {"one file received", 1, 0, 1, single.c_str(), "C:\\in", "File(s) Received", "arrived.txt", true, true},
        {"one file skipped", 1, 0, 0, single.c_str(), "C:\\in", "File(s) Received", "arrived.txt ( 1 File skipped )",
         false, true},
        {"two files, one skipped", 2, 0, 1, single.c_str(), "C:\\in", "File(s) Received", "2 files ( 1 Files skipped )",
         false, true},
        {"a tree sent", 6, 2, 4, "", "", "    File(s) Sent", "2 directories, 4 files", false, false},
        {"one directory", 3, 1, 2, "", "C:\\in", "File(s) Received", "1 directory, 2 files", false, true},
    };
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BCTransferDoneDialog dialog(c.entries, c.directories, c.done, c.singleFile, c.folder);
        std::string title, summary, folder;
        bool open = false, gotoDir = false;
        RunLater([&] {
            HWND hwnd = dialog.GetSafeHwnd();
            title = TextOf(hwnd, IDC_TD_TITLE);
            summary = TextOf(hwnd, IDC_TD_SUMMARY);
            folder = TextOf(hwnd, IDC_TD_FOLDER);
            open = IsEnabled(::GetDlgItem(hwnd, IDC_TD_OPEN));
            gotoDir = IsEnabled(::GetDlgItem(hwnd, IDC_TD_GOTO_DIR));
            if (!shot)
                CaptureScreenshot(hwnd, "transfer_104");
            shot = true;
            Click(::GetDlgItem(hwnd, IDOK));
        });
        dialog.DoModal();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(summary, c.summary);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(gotoDir, c.gotoDir);
    }
}

// The file holds only the letter x three times, so it is the .bat extension that makes it count as
// a program.
TEST_F(TransferDialogTest, OpeningAReceivedProgramAsksFirstAndNoKeepsItShut)
{
    const std::string program = ScratchFile("setup.bat", 3);
    BCTransferDoneDialog dialog(1, 0, 1, program.c_str(), "C:\\in");
    // Set before the dialog runs, because the question comes up during the click on Open and takes
    // its answer from here.
    App().boxAnswer = IDNO;
    bool stillOpen = false;
    RunLater([&] {
        HWND hwnd = dialog.GetSafeHwnd();
        Click(::GetDlgItem(hwnd, IDC_TD_OPEN));
        // Read before OK is clicked, which would close the dialog in any case.
        stillOpen = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
        Click(::GetDlgItem(hwnd, IDOK));
    });
    dialog.DoModal();
    // An ASSERT, since the lines below index the first box and must not run when there is none.
    ASSERT_EQ(App().boxes.size(), 1u);
    EXPECT_EQ(App().boxes[0].caption, "Warning");
    // The second button must be the default, so that pressing Enter without reading does not open
    // the program.
    EXPECT_NE(App().boxes[0].type & MB_DEFBUTTON2, 0u);
    EXPECT_TRUE(stillOpen);
}
