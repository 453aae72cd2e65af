// Talvo's main window under the X display, signed in against Hubrin as
// scripts/run --client sets it up (the default server in the registry, the
// owner made by talvosetup with the password on its input): the screenshot
// shows the window as the user sees it.
#include "GuiDriver.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// The values scripts/run --client writes before Talvo's first start.
void SetDefaultServer(const char* host, uint16_t port)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\DefaultPrefs", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD number = port;
    RegSetValueExA(key, "Default Server Host", 0, REG_SZ, reinterpret_cast<const BYTE*>(host), DWORD(strlen(host)));
    RegSetValueExA(key, "Default Server Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

} // namespace

TEST(TalvoScreen, SignedInMainWindow)
{
    ClientRegistry registry;
    HubrinRun hubrin;
    std::string error;
    ASSERT_TRUE(hubrin.Start(&error)) << error;
    SetDefaultServer("127.0.0.1", hubrin.port);
    const long before = QueryNumber(hubrin.sql, "select lastlogin from kivusers_tb where uin = 2001");
    ASSERT_EQ(RunWithInput(SetupCommand() + " add-owner 2001 127.0.0.1 " + std::to_string(hubrin.port)
                               + " --save-password --contacts 3",
                           "secret1\n"),
              0);
    TalvoRun talvo;
    ASSERT_TRUE(talvo.Start(""));
    HANDLE process = talvo.process.hProcess;
    HWND main = talvo.WaitForMainWindow(60000);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor(
        process, [&] { return StatusText(main) == "Online"; }, 60000))
        << StatusText(main);
    EXPECT_TRUE(hubrin.LogHas("User Online 2001"));
    EXPECT_GT(QueryNumber(hubrin.sql, "select lastlogin from kivusers_tb where uin = 2001"), before);
    EXPECT_TRUE(IsWindowVisible(main));
    char title[64] = "";
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "2001");
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(main, "talvo_main_signed_in");
    EXPECT_TRUE(shot.ok);
    EXPECT_GT(shot.DistinctColours(), 2u);
    EXPECT_EQ(talvo.Close(), 0);
}
