// What the dialog framework's tests share: the application object that
// records boxes and help calls, an owner signed in under a test UIN whose
// registry key is emptied around each test, and pumping until a window is
// gone.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework.h"
#include "GuiDriver.h"
#include "InterimUserRecords.h"

class CSpineTestApp : public CWinApp {
public:
    CSpineTestApp() : CWinApp("Spine Tests") {}
    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Box> boxes;
    std::vector<std::pair<DWORD_PTR, UINT>> helpCalls;
    int ShowMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) override
    {
        boxes.push_back({text ? text : "", caption ? caption : "(none)", type});
        return IDOK;
    }
    void WinHelp(DWORD_PTR data, UINT command) override { helpCalls.emplace_back(data, command); }
};
CSpineTestApp& SpineApp();

constexpr uint32_t TEST_OWNER_UIN = 99001;

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The value stored under the owner's "Windows" key, or -1.
    long long StoredPlacement(const char* name) const;
    void StorePlacement(const char* name, DWORD value) const;
    BCOwner owner{TEST_OWNER_UIN};
};

// Pumps until the window is gone; false if it stays.
bool PumpUntilGone(HWND hWnd);
