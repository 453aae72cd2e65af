// Real windows for the core's window registry: a test window that records
// the registry's messages it receives, and a watcher that reads and
// answers the message boxes that this thread shows.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "Wnd.h"

class TestWindow : public CWnd {
public:
    TestWindow();
    ~TestWindow() override;

    // WM_USER and later messages that reached the window, in order.
    std::vector<UINT> m_received;
    static int s_deleted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Dispatches everything queued for this thread.
void PumpMessages();

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam);

struct ShownBox {
    std::string caption;
    std::string text;
    bool hasIcon;
};

class MessageBoxWatcher {
public:
    // Each box is answered at once with the given button.
    explicit MessageBoxWatcher(int answer = IDOK);
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    std::vector<ShownBox> m_boxes;

private:
    HHOOK m_hook;
    int m_answer;
    MessageBoxWatcher* m_previous;
    friend LRESULT CALLBACK WatchBoxes(int, WPARAM, LPARAM);
};

// The folder of this test program.
std::string TestProgramDir();
