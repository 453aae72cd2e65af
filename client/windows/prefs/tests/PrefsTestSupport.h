// What the preference window tests share: an owner with its registry key,
// a hidden main window for the core, recorders in place of the sign-in
// and of the programs the pages start, and small drivers.
#pragma once
#include "BCClock.h"
#include "BCOwner.h"
#include "BCPreferences.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "GuiDriver.h"
#include "TestApp.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class BCProtocolPacket;

CTestApp& App();

// The connect and disconnect orders the pages give.
class PrefsLinks : public BCCoreLinks {
public:
    bool IsLoggedIn() override { return loggedIn; }
    void GoOffline(int full, int failPending) override
    {
        calls.push_back("GoOffline " + std::to_string(full) + " " + std::to_string(failPending));
    }
    void GoOnline(CWnd*, int userInitiated, int setOnline) override
    {
        calls.push_back("GoOnline " + std::to_string(userInitiated) + " " + std::to_string(setOnline));
    }
    int OpenUrlInBrowser(const char* url) override
    {
        calls.push_back(std::string("Browser ") + url);
        return 0;
    }
    bool loggedIn = false;
    std::vector<std::string> calls;
};

// The main window the core applies the display options to.
class PrefsWindows : public BCCoreWindows {
public:
    CWnd* MainWindow() override { return main; }
    CWnd* main = nullptr;
};

// The programs the pages asked to start: file and parameters.
extern std::vector<std::pair<std::string, std::string>> g_startedPrograms;

class PrefsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A fresh read of what the core would load for the owner.
    void ReloadInto(BCPreferences& prefs);
    HWND Keep(HWND window);

    PrefsLinks m_links;
    PrefsWindows m_windows;
    CWnd m_main;
    std::vector<HWND> m_opened;
};

void Press(HWND dialog, int id);
void SetCheck(HWND dialog, int id, bool on);
bool Checked(HWND dialog, int id);
std::string TextOf(HWND dialog, int id);
std::string GetListBoxText(HWND list, int row);
// The texts of the boxes shown since the last call.
std::vector<std::string> TakeBoxes();
// The commands the session proxy was asked to send, taken from the queue.
std::vector<uint16_t> TakeSessionCommands();
// Pumps, keeping the session's requests aside for TakeSessionCommands.
void Pump();
