// Per-thread state and its temporary wrappers.
#include "ThreadState.h"

#include "Menu.h"
#include "Wnd.h"

namespace {
// Gives each thread its own record, made on the first request and freed together with its
// temporary wrappers at the end.
thread_local AFX_THREAD_STATE* t_state = nullptr;
}

AFX_THREAD_STATE* AfxGetThreadState()
{
    if (!t_state)
        t_state = new AFX_THREAD_STATE;
    return t_state;
}

void AfxDeleteTempMap()
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    for (auto& [h, wnd] : s->tempWnds) {
        wnd->m_hWnd = nullptr; // a wrapper never destroys what it wraps
        delete wnd;
    }
    s->tempWnds.clear();
    for (auto& [h, menu] : s->tempMenus) {
        menu->Detach();
        delete menu;
    }
    s->tempMenus.clear();
}

void AfxTermThreadState()
{
    if (!t_state)
        return;
    // Must come before the delete, because it reads the maps through the same record.
    AfxDeleteTempMap();
    delete t_state;
    t_state = nullptr;
}
