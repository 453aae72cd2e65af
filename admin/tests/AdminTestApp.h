// The application object of Kestrim's window tests: message boxes and
// help calls are recorded and answered instead of shown.
#pragma once
#include "Framework.h"
#include <functional>
#include <string>
#include <vector>

class AdminTestApp : public CWinApp {
public:
    AdminTestApp() : CWinApp("Kestrim Tests") {}
    struct Box {
        std::string text, caption;
        UINT type;
    };
    std::vector<Box> boxes;
    std::vector<DWORD_PTR> helpContexts;
    // Answers boxes in order; IDOK (or IDYES for Yes/No) once they run out.
    std::vector<int> answers;
    // Runs when a box comes, before it is answered (a test may look around then).
    std::function<void(const Box&)> onBox;

    void Reset()
    {
        boxes.clear();
        helpContexts.clear();
        answers.clear();
        onBox = nullptr;
    }
    int ShowMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) override
    {
        boxes.push_back({text ? text : "", caption ? caption : "", type});
        if (onBox)
            onBox(boxes.back());
        if (!answers.empty()) {
            int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void WinHelp(DWORD_PTR data, UINT) override { helpContexts.push_back(data); }
    std::string BoxTexts() const
    {
        std::string all;
        for (const Box& b : boxes)
            all += (all.empty() ? "" : " | ") + b.text;
        return all;
    }
};

AdminTestApp& TestApp();
