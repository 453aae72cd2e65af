// The framework's only hidden state: one record per thread with the map
// from window handles to their objects, the wrappers made for handles that
// have no object, and what a window being created or a message being
// handled needs to find again.
#pragma once
#include <windows.h>

#include <unordered_map>

class CWnd;
class CMenu;
class CWinThread;

struct AFX_THREAD_STATE {
    std::unordered_map<HWND, CWnd*> permanentWnds; // objects that own their window
    std::unordered_map<HWND, CWnd*> tempWnds;      // wrappers made by FromHandle
    std::unordered_map<HMENU, CMenu*> tempMenus;
    CWinThread* pThread = nullptr; // the thread object running here
    CWnd* pWndInit = nullptr;      // attached to the next window created
    HHOOK hHookCbt = nullptr;
    int nHookDepth = 0;
    MSG lastSentMsg{};         // what Default() passes on
    MSG msgCur{};              // the message the pump is on
    char szClassName[96] = {}; // AfxRegisterWndClass's answer
};

// The calling thread's state, made on first use.
AFX_THREAD_STATE* AfxGetThreadState();
// Frees the calling thread's state (at the end of a framework thread).
void AfxTermThreadState();
// Deletes the wrappers that FromHandle made; the message loop does this when idle.
void AfxDeleteTempMap();

// The wrapper for a handle that no object owns, made on the first ask and
// kept in temps until AfxDeleteTempMap; bind gives it the handle.
template <class T, class H, class Bind>
T* AfxTempWrapper(std::unordered_map<H, T*>& temps, H h, Bind bind)
{
    auto it = temps.find(h);
    if (it != temps.end())
        return it->second;
    T* p = new T;
    try {
        temps.emplace(h, p);
    } catch (...) {
        delete p; // not bound yet, so the handle is untouched
        throw;
    }
    bind(*p, h);
    return p;
}
