// Talvo's main window under the X display, signed in against Hubrin: the
// screenshot shows the window as the user sees it.
#include "GuiDriver.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>

TEST(TalvoScreen, SignedInMainWindow)
{
    ClientRegistry registry;
    HubrinRun hubrin;
    std::string error;
    ASSERT_TRUE(hubrin.Start(&error)) << error;
    ASSERT_EQ(RunWithInput(SetupCommand() + " add-owner 2001 127.0.0.1 " + std::to_string(hubrin.port)
                               + " --save-password --contacts 3",
                           "secret1\n"),
              0);
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(""));
    HANDLE process = talvo.process.hProcess;
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor(
        process, [&] { return (main = FindMainWindow(talvo.process.dwProcessId)) != nullptr; }, 60000));
    EXPECT_TRUE(WaitFor(
        process, [&] { return StatusText(main) == "Online"; }, 60000))
        << StatusText(main);
    EXPECT_TRUE(IsWindowVisible(main));
    char title[64] = "";
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "2001");
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(main, "talvo_main_signed_in");
    EXPECT_TRUE(shot.ok);
    EXPECT_GT(shot.DistinctColours(), 2u);
    EXPECT_EQ(talvo.Close(), 0);
}
