// The patch dialog driven by its downloader's reports (progress to the
// question, sizes that fail, the digest that decides a run of the fetched
// program, a mandatory update going off line) and the tips dialog over a
// tips file of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <gcrypt.h>
#include <string>

#include "BCOwner.h"
#include "BCPatchDialog.h"
#include "BCPatchDownloader.h"
#include "BCTipsDialog.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CryptoLibrary.h"
#include "GuiDriver.h"
#include "MainDialogIds.h"
#include "PatchRun.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include "TestServers.h"

// The core's current owner (the main window's tests set it).
void SetTestOwner(BCOwner* owner);

namespace {

// Creates the patch and tips dialogs as modeless windows, sends them the messages a downloader or
// a click would send, then reads back control texts, message boxes, preferences and files. The
// fixture supplies the owner and its registry key, while TestApp() collects the boxes and holds
// the answer given to them. A test therefore resets TestApp() first, sets the answer, and only
// then creates the dialog. Since a dialog object is deleted with its window, the tests keep the
// window handle and ask IsWindow before using it again.
constexpr uint32_t OWNER_UIN = 4343;

// Waits for the window to settle before capturing it. Requiring more than two colours makes a
// blank or unpainted window fail.
void Shoot(HWND window, const char* name)
{
    guidriver::PumpUntilQuiet(300);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(window, name);
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 2u) << name;
}

// GoogleTest builds a new fixture object for each test, so the owner and its preferences start
// afresh, while the libraries and GDI resources are set up once for the suite.
class PatchAndTips : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateSharedGdiResources();
        InitCryptoLibrary();
        LoadWinsockWithoutEventSelection("wsock32.dll");
    }
    static void TearDownTestSuite()
    {
        UnloadWinsock();
        DestroySharedGdiResources();
    }
    void SetUp() override
    {
        TestApp().Reset();
        SetOwnerKey(OWNER_UIN);
        SetTestOwner(&owner);
    }
    // The owner pointer is withdrawn here because the owner is a member of the fixture and is
    // destroyed right after TearDown.
    void TearDown() override
    {
        SetTestOwner(nullptr);
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    }
    BCOwner owner{OWNER_UIN};
};

int Progress(HWND dialog) { return int(::SendDlgItemMessageA(dialog, IDC_PATCH_PROGRESS, PBM_GETPOS, 0, 0)); }

TEST_F(PatchAndTips, PatchProgressToTheQuestionAndTheFailures)
{
    // One row: the announced size, three byte counts reported in turn, and the expected outcome. A
    // null box means that no message box may appear.
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t counts[3];
        int progress;
        const char* status;
        const char* box;
    };
    // The bar shows count * 100 / size: 10000 of 20000 gives 50. In the third row 20001 exceeds
    // the size, so the bar stays at the 50 reached before. In the last row 3000000000 * 100 no
    // longer fits 32 bits, yet 3000000000 of 4000000000 must still give 75.
    const Case cases[] = {
        {"half, then whole", 20000, {0, 10000, 20000}, 100, "Patch download done", "Transfer completed"},
        {"size 0 is no done", 0, {0, 0, 0}, 0, "Patch download Error", "Can't download Kiv update file"},
        {"more than the size fails",
         20000,
         {10000, 20001, 20001},
         50,
         "Patch download Error",
         "Can't download Kiv update file"},
        {"over 42 million bytes counts in 64 bits",
         4000000000u,
         {1, 3000000000u, 3000000000u},
         75,
         "Downloading patch from Update Server",
         nullptr},
    };
    for (const Case& c : cases) {
        // Boxes of the previous row must go, since boxes[0] is taken as this row's first box.
        TestApp().Reset();
        TestApp().boxAnswer = IDNO;
        // Modeless: the window's end deletes the object.
        auto* dialog = new BCPatchDialog("127.0.0.1", "/pub/kivpatch.exe", "Notes", "http://127.0.0.1/", c.size, 0,
                                         "Beta 1.1132", "Beta 1.2", nullptr, &owner);
        ASSERT_TRUE(dialog->CreateModeless(IDD_PATCH)) << c.name;
        HWND h = dialog->m_hWnd;
        ::ShowWindow(h, SW_SHOWNOACTIVATE);
        EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_PATCH_NOTICE)),
                  "Download update file for the latest version of Kiv?");
        ASSERT_NE(::GetDlgItem(h, IDC_PATCH_DOWNLOADER), nullptr) << "the downloader is child 10";
        for (uint32_t count : c.counts) {
            // A finished download asks its question inside SendMessage, and the answer No may
            // close the window, so later counts are sent only while it exists.
            if (!::IsWindow(h))
                break;
            ::SendMessageA(h, B_MSG_PATCH_PROGRESS, 114, LPARAM(count));
        }
        // An ASSERT, because indexing boxes[0] below needs at least one box.
        ASSERT_FALSE(c.box && TestApp().boxes.empty()) << c.name;
        if (c.box)
            EXPECT_EQ(TestApp().boxes[0].caption, c.box) << c.name;
        else
            EXPECT_TRUE(TestApp().boxes.empty()) << c.name;
        // The status and the bar can be read only while the window stands; a row whose dialog
        // closed itself has been judged by its box alone.
        if (::IsWindow(h)) {
            EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_PATCH_STATUS)), c.status) << c.name;
            EXPECT_EQ(Progress(h), c.progress) << c.name;
            // Picks out the row that failed after 10000 of 20000 bytes: a failed transfer must
            // leave the button usable for another attempt.
            if (c.size == 20000 && c.progress == 50)
                EXPECT_TRUE(guidriver::IsEnabled(::GetDlgItem(h, IDOK))) << "Retry is offered again";
            ::DestroyWindow(h);
        }
        // Handles what the closing window left in the queue before the next row creates its
        // dialog.
        guidriver::PumpPending();
    }
}

TEST_F(PatchAndTips, PatchStatusTextsAndRetryCaption)
{
    TestApp().Reset();
    // The 1 after the size is what makes the update mandatory; with 0 there the dialog shows the
    // plain question tested above.
    auto* dialog = new BCPatchDialog("127.0.0.1", "/pub/kivpatch.exe", "New: faster sign-in.", "http://127.0.0.1/",
                                     20000, 1, "Beta 1.1132", "Beta 1.2", nullptr, &owner);
    ASSERT_TRUE(dialog->CreateModeless(IDD_PATCH));
    HWND h = dialog->m_hWnd;
    ::ShowWindow(h, SW_SHOW);
    EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_PATCH_NOTICE)),
              "IMPORTANT NOTICE!  Kiv is not operateable without this update file.  Please download.");
    struct Step {
        WPARAM code;
        LPARAM detail;
        const char* status;
    };
    // The comma operator sends the message first and then reads the status text, so the comparison
    // sees the result of that very message.
    for (Step s : {Step{114, 1, "Connected To Update Server"}, Step{114, 2, "Negotiating Download"}})
        EXPECT_EQ((::SendMessageA(h, B_MSG_PATCH_STATUS, s.code, s.detail),
                   guidriver::GetText(::GetDlgItem(h, IDC_PATCH_STATUS))),
                  s.status);
    // The box texts are compared by their beginning. \x92 is the curly apostrophe of Windows-1252,
    // and the escape ends there because the following t is no hexadecimal digit.
    const struct {
        WPARAM code;
        const char* start;
    } failures[] = {{9, "Can\x92t download update file -- problem with SOCKS"},
                    {0, "Can\x92t download update file!\n SOCKS password incorrect."},
                    {5, "An error has occurred while downloading"}};
    for (const auto& f : failures) {
        // Clearing the boxes for each code lets the next check demand exactly one new box.
        TestApp().Reset();
        ::SendMessageA(h, B_MSG_PATCH_STATUS, f.code, 0);
        ASSERT_EQ(TestApp().boxes.size(), 1u);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with f.start.
        EXPECT_EQ(TestApp().boxes[0].text.rfind(f.start, 0), 0u) << TestApp().boxes[0].text;
        EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_PATCH_STATUS)), "Patch download Error");
    }
    // A start that is refused at once (nothing listens on port 9 of the loopback).
    dialog->SetControlPort(9);
    // Drops the boxes of the failure codes before the button starts a real attempt.
    TestApp().Reset();
    ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDOK)), "Retry");
    ::SendMessageA(h, B_MSG_PATCH_PROGRESS, 114, 5000);
    // The last report was 5000 of 20000, so the picture shows a transfer a quarter done.
    Shoot(h, "main_patch");
    ::SendMessageA(h, B_MSG_PATCH_STATUS, 5, 0);
    ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDOK)), "Retry") << "later attempts keep the caption";
    ::DestroyWindow(h);
    guidriver::PumpPending();
}

TEST_F(PatchAndTips, AnUncheckedDownloadIsDeletedNotRun)
{
    TestApp().Reset();
    // Yes asks for the program to be run, so the missing digest alone must prevent it.
    TestApp().boxAnswer = IDYES;
    auto* dialog = new BCPatchDialog("127.0.0.1", "/pub/kivpatch.exe", "", "", 4, 0, "a", "b", nullptr, &owner);
    ASSERT_TRUE(dialog->CreateModeless(IDD_PATCH));
    HWND h = dialog->m_hWnd;
    // The file is placed by hand where the download would have put it: the dialog's folder plus
    // the remote path's last part.
    std::string path = dialog->GetFolder() + "\\kivpatch.exe";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // fputs writes no terminating zero, so the file has 4 bytes, the size given to the dialog.
    std::fputs("MZ!!", file);
    std::fclose(file);
    dialog->GetDownloader()->SetControlPort(9);
    // Started only so that the downloader works out its local path; port 9 of the loopback answers
    // nothing, and Abort ends the attempt. The completion then comes from the message sent below,
    // 4 of 4 bytes.
    dialog->GetDownloader()->StartDownload("127.0.0.1", "/pub/kivpatch.exe", "/pub/kivpatch.exe", 4);
    dialog->GetDownloader()->Abort();
    EXPECT_EQ(dialog->GetDownloader()->GetLocalPath(), path) << "the temporary folder and the file's base name";
    ::SendMessageA(h, B_MSG_PATCH_PROGRESS, 114, 4);
    // The first box is the question answered with Yes, the second the refusal to run.
    ASSERT_EQ(TestApp().boxes.size(), 2u);
    EXPECT_EQ(TestApp().boxes[1].text, "Can't execute Kiv update application.");
    EXPECT_EQ(TestApp().boxes[1].caption, "File error has occurred");
    // GetFileAttributesA returns this value when the file cannot be found.
    EXPECT_EQ(::GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "no known digest: deleted";
    if (::IsWindow(h))
        ::DestroyWindow(h);
    guidriver::PumpPending();
}

// Writes the tips to the temporary folder and stores the path in the registry value the dialog
// looks up, so it must run before a BCTipsDialog is constructed.
std::string WriteTips(const char* text)
{
    char folder[MAX_PATH];
    ::GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns the folder with its trailing backslash, so the name is appended
    // directly.
    std::string path = std::string(folder) + "kiv_tips_test.txt";
    // Binary mode keeps \r\n as two bytes; text mode would write an extra \r and shift the offsets
    // the test expects.
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs(text, file);
    std::fclose(file);
    WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "DefaultPrefs", "Hintcast", path.c_str());
    return path;
}

TEST_F(PatchAndTips, TipsGoRoundAndKeepTheirPlace)
{
    const char* text = "First tip\r\nSecond tip\r\nThird tip\r\n";
    WriteTips(text);
    // Positions are byte offsets just after a line's \r\n: "First tip" takes 9 + 2 = 11, "Second
    // tip" 10 + 2 more, making 23, and the whole text ends at 34.
    long afterFirst = 11, afterSecond = 23, end = long(strlen(text));
    struct Case {
        const char* name;
        int32_t stored;
        const char* shown;
        int32_t position;
    };
    const Case cases[] = {
        {"from the start", 0, "First tip", afterFirst},
        {"from the stored place", afterFirst, "Second tip", afterSecond},
        {"at the end: the first, position back to 0 then after it", end, "First tip", afterFirst},
    };
    for (const Case& c : cases) {
        // The stored place must be set before the dialog is constructed, since the tip is chosen
        // from it.
        owner.m_preferences.m_tipPosition = c.stored;
        // No window is created here: choosing the tip and moving the position on work without one.
        BCTipsDialog tips(nullptr);
        EXPECT_EQ(std::string(tips.GetTip().GetString()), c.shown) << c.name;
        EXPECT_EQ(owner.m_preferences.m_tipPosition, c.position) << c.name;
    }
    // From 23 the third tip is shown and the position reaches the end, so the Next click below has
    // to wrap round to the first.
    owner.m_preferences.m_tipPosition = afterSecond;
    owner.m_preferences.m_tipStartup = 1;
    auto* dialog = new BCTipsDialog(nullptr);
    EXPECT_EQ(std::string(dialog->GetTip().GetString()), "Third tip");
    ASSERT_TRUE(dialog->CreateModeless(IDD_TIPS));
    HWND h = dialog->m_hWnd;
    ::ShowWindow(h, SW_SHOW);
    EXPECT_EQ(::IsDlgButtonChecked(h, IDC_TIPS_STARTUP), 1u);
    ::SendMessageA(h, WM_COMMAND, IDC_TIPS_NEXT, 0);
    EXPECT_EQ(guidriver::GetText(::GetDlgItem(h, IDC_TIPS_TEXT)), "First tip") << "after the last the first";
    EXPECT_EQ(owner.m_preferences.m_tipPosition, afterFirst);
    Shoot(h, "main_tips");
    ::CheckDlgButton(h, IDC_TIPS_STARTUP, BST_UNCHECKED);
    ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    guidriver::PumpPending();
    EXPECT_EQ(owner.m_preferences.m_tipStartup, 0) << "the check box is stored on Close";
    // Close may already have destroyed the window.
    if (::IsWindow(h))
        ::DestroyWindow(h);
    guidriver::PumpPending();

    // With a path that cannot be opened, the message takes the place of the tip.
    WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "DefaultPrefs", "Hintcast", "Z:\\no\\such\\tips.txt");
    BCTipsDialog missing(nullptr);
    EXPECT_EQ(std::string(missing.GetTip().GetString()), "Can't find tip file");
    EXPECT_FALSE(missing.IsFileOpen());
}

// The file's bytes, or empty when it cannot be read.
std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        // Stops when fread delivers nothing, at the end or on an error. An absent file and an
        // empty one both give "", which the checks for a deleted file and a missing mark rely on.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Gives the digest in DigestText's form, the one stored as "Patch Digest". libgcrypt is
// initialised once by the suite's setup.
std::string Sha256Text(const std::string& bytes)
{
    unsigned char sum[32];
    gcry_md_hash_buffer(GCRY_MD_SHA256, sum, bytes.data(), bytes.size());
    return DigestText(sum);
}

// The main window as the patch dialog sees it: a run closes it.
class CClosingMain : public CWnd {
public:
    // Set back to 0 for each row, so a row counts only its own close requests.
    int closes = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The close is counted and swallowed; passed on, it would destroy the window that the
        // later rows and the final DestroyWindow still use.
        if (message == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Hands the dialog a main window through the core's links. The window is not owned and must
// outlive this object.
class CMainLinks : public BCCoreLinks {
public:
    explicit CMainLinks(CWnd* main) : m_main(main) {}
    CWnd* MainWindow() override { return m_main; }

private:
    CWnd* m_main;
};

// The dialog against the run's FTP server, with the stand-in update
// program built beside this test as the patch: the download reaches the
// question; "No" keeps the file; "Yes" runs it only when its digest is the
// one set apart (the program leaves its mark and the main window closes),
// otherwise the file is deleted unrun and the box says so.
TEST_F(PatchAndTips, PatchFetchedFromTheFtpServerRunsOnlyWithItsDigest)
{
    const TestServer ftp = FindTestServer("KIV_TEST_FTP");
    KIV_NEED_TEST_SERVER(ftp, "FTP");
    // These bytes must equal the server's patch20000.bin. The pattern repeats after 251 bytes,
    // which does not divide a power of two: offset 4096 holds 80, not 0, so a lost or swapped
    // block shows up.
    std::string known(20000, '\0');
    for (size_t i = 0; i < known.size(); ++i)
        known[i] = char(i % 251);
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string beside = self;
    // Cuts the path after its last backslash: "C:\t\a.exe" becomes "C:\t\". Without a backslash,
    // npos + 1 is 0 and the name stays relative.
    beside.resize(beside.find_last_of('\\') + 1);
    const std::string program = ReadWhole(beside + "patch_marker.exe");
    ASSERT_FALSE(program.empty()) << "the stand-in update program is built beside the test";
    // A well-formed digest that belongs to different bytes, so a refusal comes from the mismatch
    // and not from a malformed value.
    const std::string other = Sha256Text("another file");

    CClosingMain main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    CMainLinks links(&main);
    SetCoreLinks(&links);
    struct Case {
        const char* name;
        const char* remote;
        const std::string* bytes;
        std::string digest; // "Patch Digest"
        int answer;
        bool kept, ran;
    };
    // The last row keeps its file because a program that was started is not deleted by the dialog;
    // the clean-up at the end of the loop removes it.
    const Case cases[] = {
        {"No keeps the file", "/pub/patch20000.bin", &known, other, IDNO, true, false},
        {"Yes with another digest", "/pub/patchmarker.exe", &program, other, IDYES, false, false},
        {"Yes with its digest", "/pub/patchmarker.exe", &program, Sha256Text(program), IDYES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the dialog exists, so the digest is in place whenever it is looked up.
        WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "DefaultPrefs", "Patch Digest", c.digest.c_str());
        TestApp().Reset();
        TestApp().boxAnswer = c.answer;
        main.closes = 0;
        auto* dialog = new BCPatchDialog(ftp.host.c_str(), c.remote, "Notes", "", uint32_t(c.bytes->size()), 0,
                                         "Beta 1.1132", "Beta 1.2", nullptr, &owner);
        ASSERT_TRUE(dialog->CreateModeless(IDD_PATCH));
        HWND h = dialog->m_hWnd;
        // "/pub/" is 5 characters long, so substr(5) leaves the bare file name.
        const std::string path = dialog->GetFolder() + "\\" + std::string(c.remote).substr(5);
        // The update program appends ".ran" to its own path. Leftovers of an earlier run are
        // deleted below, or they would pass for this row's result.
        const std::string mark = path + ".ran";
        ::DeleteFileA(path.c_str());
        ::DeleteFileA(mark.c_str());
        // The port must be set before IDOK, which starts the transfer.
        dialog->SetControlPort(ftp.port);
        ::ShowWindow(h, SW_SHOWNOACTIVATE);
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        // The transfer runs through the message loop, so messages are pumped until the question
        // appears, for 30 seconds at most.
        EXPECT_TRUE(guidriver::PumpUntil([] { return !TestApp().boxes.empty(); }, 30000));
        ASSERT_FALSE(TestApp().boxes.empty());
        EXPECT_EQ(TestApp().boxes[0].caption, "Transfer completed") << TestApp().boxes[0].text;
        if (c.ran) {
            // The started program's own time decides when its mark appears.
            EXPECT_TRUE(guidriver::PumpUntil([&] { return ReadWhole(mark) == "ran"; }, 30000));
            EXPECT_EQ(TestApp().boxes.size(), 1u) << "no failure box";
        }
        // Lets a close request still in the queue reach the main window before it is counted.
        guidriver::PumpPending();
        EXPECT_EQ(main.closes, c.ran ? 1 : 0) << "a started update closes the main window";
        const std::string got = ReadWhole(path);
        // Compared inside EXPECT_TRUE so that a failure prints the length instead of thousands of
        // raw bytes.
        if (c.kept)
            EXPECT_TRUE(got == *c.bytes) << got.size() << " bytes";
        else
            EXPECT_TRUE(got.empty()) << "deleted";
        if (c.answer == IDNO)
            EXPECT_FALSE(::IsWindow(h)) << "No closes the dialog";
        if (c.answer == IDYES && !c.ran) {
            ASSERT_EQ(TestApp().boxes.size(), 2u);
            EXPECT_EQ(TestApp().boxes[1].text, "Can't execute Kiv update application.");
            EXPECT_EQ(ReadWhole(mark), "") << "never run";
        }
        if (::IsWindow(h))
            ::DestroyWindow(h);
        guidriver::PumpPending();
        // The program may still be ending: its file goes once it has.
        ::DeleteFileA(mark.c_str());
        // Windows refuses to delete a program's file while it runs, so deletion is retried until
        // it succeeds or the file turns out to be gone already.
        EXPECT_TRUE(guidriver::PumpUntil(
            [&] { return ::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND; }, 30000));
    }
    // The links point to locals of this test, so they are withdrawn before the window and the
    // objects go.
    SetCoreLinks(nullptr);
    main.DestroyWindow();
    // Registry values outlive the process, so the last row's digest is overwritten.
    WriteRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "DefaultPrefs", "Patch Digest", "");
}

} // namespace
