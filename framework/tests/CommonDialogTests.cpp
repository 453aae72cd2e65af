// The common dialogs: the open-file dialog's filter syntax, several files
// at once, the hook that binds the object to the dialog and a template of
// its own; the colour and font dialogs' answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework.h"
// After windows.h: the common dialogs' control ids.
#include <dlgs.h>
#include "GuiDriver.h"
#include "TestApp.h"
#include "TestResources.h"

namespace {

// A literal with its inner NULs, without the terminating one.
template <size_t N>
std::string Bytes(const char (&s)[N])
{
    // N counts the literal's own terminator, so N - 1 drops just that NUL and keeps the inner
    // ones: Bytes("\0\0") has N = 3 and gives a string of two NULs. A string built from the
    // pointer alone would stop at the first NUL.
    return std::string(s, N - 1);
}

TEST(FileDialog, FilterBarsBecomeNuls)
{
    // A bar becomes a NUL and two more NULs close the result. The first filter ends in two bars
    // and so in four NULs, the second in one bar and three NULs, and a null filter gives just the
    // closing two.
    struct Case {
        const char* filter;
        std::string want;
    } cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
         Bytes("Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0\0\0")},
        {"Users|*.uin;*.txt|", Bytes("Users\0*.uin;*.txt\0\0\0")},
        {nullptr, Bytes("\0\0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileDialog::TranslateFilter(c.filter), c.want) << (c.filter ? c.filter : "null");
}

std::vector<std::string> AllPaths(const CFileDialog& dlg)
{
    std::vector<std::string> out;
    // GetNextPathName moves pos on by reference. A null start position means no result, so the
    // loop body is skipped and the vector stays empty.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        out.push_back(dlg.GetNextPathName(pos).GetString());
    return out;
}

TEST(FileDialog, ResultBufferForOneOrManyFiles)
{
    // One file is stored as a full path. Several are stored as the directory, then the bare names,
    // with an extra NUL as the end of the list. "C:\\" already ends in a backslash, so joining it
    // with a.txt must not add a second one.
    struct Case {
        std::string buffer;
        DWORD flags;
        std::vector<std::string> want;
    } cases[] = {
        {Bytes("C:\\data\\a.txt\0\0"), OFN_ALLOWMULTISELECT, {"C:\\data\\a.txt"}},
        {Bytes("C:\\data\0a.txt\0b.txt\0\0"), OFN_ALLOWMULTISELECT, {"C:\\data\\a.txt", "C:\\data\\b.txt"}},
        {Bytes("C:\\\0a.txt\0\0"), OFN_ALLOWMULTISELECT, {"C:\\a.txt"}},
        {Bytes("C:\\one.txt\0\0"), 0, {"C:\\one.txt"}},
        {Bytes("\0\0"), OFN_ALLOWMULTISELECT, {}},
    };
    // The cases are not const because lpstrFile needs a writable buffer.
    for (Case& c : cases) {
        CFileDialog dlg(TRUE, nullptr, nullptr, c.flags);
        // The dialog is never shown: the buffer is put in place as if it had just returned. It
        // belongs to the case and outlives dlg.
        dlg.m_ofn.lpstrFile = &c.buffer[0];
        EXPECT_EQ(AllPaths(dlg), c.want);
    }
    CFileDialog one(TRUE);
    // With two dots in the name, only the last one starts the extension: "report.final" is the
    // title and "txt" the extension.
    std::string buf = Bytes("C:\\data\\report.final.txt\0\0");
    one.m_ofn.lpstrFile = &buf[0];
    EXPECT_STREQ(one.GetFileName(), "report.final.txt");
    EXPECT_STREQ(one.GetFileExt(), "txt");
    EXPECT_STREQ(one.GetFileTitle(), "report.final");
}

// Works the real dialog from its own notifications, as a user would.
class CPickDialog : public CFileDialog {
public:
    CPickDialog()
        : CFileDialog(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                      "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||")
    {
    }
    std::vector<std::string> filterNames;
    // Must be set before DoModal, since OnInitDone types it into the name field.
    std::string typed;
    bool sawCreateDir = false;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCreateDir() { sawCreateDir = true; }
    // Does all the user's work in one go while the dialog is initialising: reads the filter list,
    // clicks the template's button, types the names and asks for OK.
    void OnInitDone() override
    {
        // m_hWnd is the window made from the template. The standard controls belong to its parent,
        // so they are looked up there.
        HWND frame = ::GetParent(m_hWnd);
        HWND types = ::GetDlgItem(frame, cmb1);
        // CB_GETLBTEXT takes no buffer size, so this must hold the longest filter name used here.
        char text[128];
        for (int i = 0, n = (int)::SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; ++i) {
            ::SendMessageA(types, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
            filterNames.push_back(text);
        }
        // The template's button is in this object's window (not shown yet, so no driver click).
        HWND createDir = ::GetDlgItem(m_hWnd, IDC_CREATE_DIR);
        // BM_CLICK is sent, not posted, so OnCreateDir has run before OK is requested. Without the
        // button the flag stays false and the test reports it.
        if (createDir)
            ::SendMessageA(createDir, BM_CLICK, 0, 0);
        // The name field may be a combo box (cmb13) or a plain edit (edt1), so the combo is tried
        // first. OK is then posted, to arrive after initialisation has returned.
        HWND name = ::GetDlgItem(frame, cmb13) ? ::GetDlgItem(frame, cmb13) : ::GetDlgItem(frame, edt1);
        ::SetWindowTextA(name, typed.c_str());
        ::PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
};

BEGIN_MESSAGE_MAP(CPickDialog, CFileDialog)
    ON_BN_CLICKED(IDC_CREATE_DIR, OnCreateDir)
END_MESSAGE_MAP()

TEST(FileDialog, RealDialogShowsTheFilterAndReturnsSeveralFiles)
{
    char tmp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, tmp);
    // GetTempPathA ends its result with a backslash, so the name is appended directly.
    std::string dir = std::string(tmp) + "kiv_filedialog";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    // OFN_FILEMUSTEXIST refuses names without a file. CREATE_ALWAYS also accepts files left by an
    // earlier run.
    for (const char* f : {"\\a.txt", "\\b.txt"}) {
        HANDLE h = ::CreateFileA((dir + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(h);
    }

    CPickDialog dlg;
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    // The quotes separate the names when several files are typed into one field.
    dlg.typed = "\"a.txt\" \"b.txt\"";
    dlg.SetTemplate(IDD_TEST_FILE_TEMPLATE);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.filterNames, (std::vector<std::string>{"Text Files (*.txt)", "All Files (*.*)"}));
    EXPECT_TRUE(dlg.sawCreateDir) << "commands of the template's controls reach the object's map";
    std::vector<std::string> paths = AllPaths(dlg);
    ASSERT_EQ(paths.size(), 2u);
    for (size_t i = 0; i < paths.size(); ++i) {
        // File names are compared without regard to case, as Windows treats them.
        EXPECT_EQ(lstrcmpiA(paths[i].c_str(), (dir + (i ? "\\b.txt" : "\\a.txt")).c_str()), 0) << paths[i];
    }
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// Answers the system dialog that the next modal loop shows with OK.
void PressOkInNextDialog(UINT& seenOwnerEnabled, HWND owner)
{
    // Queued before DoModal blocks, so the step runs inside the dialog's own loop. It holds
    // seenOwnerEnabled by reference, so the caller's variable must live until then.
    guidriver::RunLater([&seenOwnerEnabled, owner] {
        seenOwnerEnabled = ::IsWindowEnabled(owner);
        HWND dlg = guidriver::FindTopWindow("#32770", nullptr);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(dlg, IDOK));
    });
}

TEST(ColorAndFontDialogs, OkReturnsTheChosenValues)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    // Starts as TRUE so that a step that never ran fails the EXPECT_FALSE below.
    UINT ownerEnabled = TRUE;

    CColorDialog colour(RGB(0x11, 0x22, 0x33), CC_FULLOPEN, &owner);
    PressOkInNextDialog(ownerEnabled, owner.m_hWnd);
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(0x11, 0x22, 0x33));
    EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the dialog runs";

    LOGFONTA lf{};
    // A negative height asks for a character height of 16 units rather than a cell height.
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = TRUE;
    lstrcpyA(lf.lfFaceName, "Arial");
    CFontDialog font(&lf, CF_SCREENFONTS | CF_EFFECTS, nullptr, &owner);
    PressOkInNextDialog(ownerEnabled, owner.m_hWnd);
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_STREQ(font.GetFaceName(), "Arial");
    EXPECT_TRUE(font.IsBold());
    EXPECT_TRUE(font.IsItalic());
    // The point size depends on the display's resolution, so only its sign is checked.
    EXPECT_GT(font.GetSize(), 0);
    owner.DestroyWindow();
}

} // namespace
