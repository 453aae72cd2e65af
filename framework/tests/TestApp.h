// The test programs' application object: it records the message boxes and
// help calls that would otherwise block or start a help viewer.
#pragma once
#include <string>
#include <vector>

#include "Framework.h"

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Framework Tests") {}

    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Box> boxes;
    int boxAnswer = IDOK;
    std::vector<std::pair<DWORD_PTR, UINT>> helpCalls;
    std::vector<UINT> appCommands;
    void Reset()
    {
        boxes.clear();
        helpCalls.clear();
        appCommands.clear();
        boxAnswer = IDOK;
        m_pMainWnd = nullptr;
    }

    int ShowMessageBox(HWND, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) override
    {
        boxes.push_back({lpszText ? lpszText : "", lpszCaption ? lpszCaption : "", nType});
        return boxAnswer;
    }
    void WinHelp(DWORD_PTR dwData, UINT nCmd) override { helpCalls.emplace_back(dwData, nCmd); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnTestCommand() { appCommands.push_back(ID_TEST_COMMAND_ID); }
    static constexpr UINT ID_TEST_COMMAND_ID = 32870;
};

CTestApp& TestApp();
