// The file-request tests' shared pieces.
#include "FileAcceptRig.h"
#include "BCEvent.h"
#include "BCFileList.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "GuiDriver.h"
#include "PeerTestSupport.h"
#include <gtest/gtest.h>
#include <memory>

using namespace guidriver;

// The same size and seed give the same bytes, so tests compare against a fresh call. i * 131
// repeats every 256 bytes; i >> 9 changes the pattern every 512, so a block written at a wrong
// place is likely to show.
std::string Content(size_t size, size_t seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 131 + seed * 17) ^ (i >> 9));
    return s;
}

Tree MakeTree(const char* scratch, const char* dir, size_t bigSize)
{
    Tree tree{ScratchDir(scratch), dir};
    CreateDirectoryA((tree.base + "\\" + dir).c_str(), nullptr);
    WriteFileBytes(tree.zero(), "");
    WriteFileBytes(tree.big(), Content(bigSize, 1));
    return tree;
}

BCFileList* ListOf(const Tree& tree)
{
    auto* list = new BCFileList();
    EXPECT_EQ(list->AddPath((tree.base + "\\" + tree.dir).c_str()), 1);
    return list;
}

std::vector<HWND> DoneBoxes() { return ShownBoxes(kDoneCaption); }

std::vector<HWND> ShownBoxes(const char* caption)
{
    std::vector<HWND> found;
    for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(h, &pid);
        // Windows are walked from the top of the stacking order, which puts the box shown last at
        // index 0. Other processes' and hidden windows are passed over.
        if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(h) && GetText(h) == caption)
            found.push_back(h);
    }
    return found;
}

AskingWindow::AskingWindow() { CreateEx(0, nullptr, "asker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

// The list is still this window's unless a transfer took it, in which case files is null by now.
AskingWindow::~AskingWindow()
{
    DestroyWindow();
    DeleteFileList(files);
}

LRESULT AskingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != BC_MSG_PEER_ANSWER)
        return CWnd::WindowProc(message, wParam, lParam);
    // The answer arrives as a bare pointer and is this window's to delete, whatever the outcome.
    std::unique_ptr<BCEvent> answer(reinterpret_cast<BCEvent*>(lParam));
    ++answers;
    lastOutcome = answer->m_outcome;
    if (answer->m_outcome == 0) {
        started = CoreLinks().StartFileSend(recipient, answer.get(), files);
        if (started > 0)
            files = nullptr; // the transfer's now
    }
    return 0;
}

BoxCloser* BoxCloser::s_current = nullptr;

BoxCloser::BoxCloser(const char* caption, int button) : m_caption(caption), m_button(button)
{
    // A timer without a window passes no object to its callback, so Tick finds it here. One closer
    // can live at a time.
    s_current = this;
    m_timer = ::SetTimer(nullptr, 0, 50, Tick);
}

BoxCloser::~BoxCloser()
{
    ::KillTimer(nullptr, m_timer);
    s_current = nullptr;
}

void CALLBACK BoxCloser::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    BoxCloser* self = s_current;
    HWND box = self ? FindTopWindow("#32770", self->m_caption) : nullptr;
    if (!box || !IsVisible(box))
        return;
    HWND button = FindControl(box, self->m_button);
    // Must be read before the first click, which may change or close the box.
    if (self->clicks == 0)
        self->enabledAtFirst = IsEnabled(button);
    if (Click(button))
        ++self->clicks;
}
