// The collecting window of the peer tests.
#include "PeerTestSupport.h"

static LRESULT CALLBACK CollectorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

CollectorWindow::CollectorWindow()
{
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CollectorProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivPeerTestCollector";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    m_hwnd = CreateWindowExA(0, "KivPeerTestCollector", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
}

CollectorWindow::~CollectorWindow()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

std::vector<PostedMessage> CollectorWindow::Drain()
{
    std::vector<PostedMessage> out;
    MSG msg;
    while (PeekMessageA(&msg, m_hwnd, WM_USER, 0x7FFF, PM_REMOVE))
        out.push_back({msg.message, msg.wParam, msg.lParam});
    return out;
}
