// What the file-request tests share: the send-file dialog as the core sees
// it, trees of files to send, the completion boxes on the screen and a
// clicker that answers a box from whatever message loop runs then.
#pragma once
#include "Framework.h"
#include <cstdint>
#include <string>
#include <vector>

class BCContact;
class BCFileList;

constexpr const char* kDoneCaption = "File Transfer Complete";

// Bytes of a file of the trees, different for each seed.
std::string Content(size_t size, size_t seed);

// <scratch>\<dir> with an empty file "zero" and "big.bin" of the size.
struct Tree {
    std::string base;
    std::string dir;
    std::string zero() const { return base + "\\" + dir + "\\zero"; }
    std::string big() const { return base + "\\" + dir + "\\big.bin"; }
};
Tree MakeTree(const char* scratch, const char* dir, size_t bigSize);
BCFileList* ListOf(const Tree& tree);

// The boxes of this process with the caption on the screen, the one shown
// last first; the completion boxes.
std::vector<HWND> ShownBoxes(const char* caption);
std::vector<HWND> DoneBoxes();

// The send-file dialog as the core sees it: it waits for the peer's
// answer and hands its list to the transfer on acceptance.
class AskingWindow : public CWnd {
public:
    AskingWindow();
    ~AskingWindow() override;
    BCContact* recipient = nullptr;
    BCFileList* files = nullptr;
    int answers = 0;
    int started = 0;
    int32_t lastOutcome = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Clicks the button of every dialog with the caption that is shown while
// it lives, checked every 50 ms (timers run in modal loops too).
class BoxCloser {
public:
    BoxCloser(const char* caption, int button);
    ~BoxCloser();
    int clicks = 0;
    bool enabledAtFirst = false;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static BoxCloser* s_current;
    const char* m_caption;
    int m_button;
    UINT_PTR m_timer = 0;
};
