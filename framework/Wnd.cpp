// The window procedure, the handle map, the creation hook and the dispatch
// of commands, notifications and reflected messages.
#include "Wnd.h"

#include <cstdio>
#include "Guard.h"
#include "ThreadState.h"
#include "WinApp.h"

// Ties window handles to CWnd objects through a map kept per thread and routes their messages. A
// window is bound either by the creation hook or by subclassing, and both put AfxWndProc in place
// of its old procedure. AfxWndProc finds the object and CallWndProc runs WindowProc, which offers
// a message to the notifying child, then to the message map, and last to the old procedure.
// WM_NCDESTROY undoes the binding, after which the object may delete itself.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd* kiv::WndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

LRESULT CWnd::CallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    // Handlers often send further messages, which come back through here. Saving and restoring
    // keeps lastSentMsg right for an outer handler that calls Default afterwards.
    const MSG saved = s->lastSentMsg;
    s->lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    KivRunGuarded("window procedure", nMsg, [&] { result = pWnd->WindowProc(nMsg, wParam, lParam); });
    // This runs after WindowProc has returned, so no member function is still active if
    // PostNcDestroy deletes the object. pWnd must not be used below this point.
    if (nMsg == WM_NCDESTROY)
        pWnd->PostNcDestroyFromProc();
    s->lastSentMsg = saved;
    return result;
}

LRESULT CALLBACK CWnd::CbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    // The hook is called before the new window gets its first message, so the object sees
    // WM_NCCREATE and WM_CREATE too.
    if (nCode == HCBT_CREATEWND && s->pWndInit) {
        CWnd* pWnd = s->pWndInit;
        // Cleared before anything else, so that windows created while this one is being made are
        // not bound to the same object. It also tells AfxUnhookWindowCreate that the binding was
        // tried.
        s->pWndInit = nullptr;
        if (pWnd->Attach((HWND)wParam))
            pWnd->RouteThroughFramework();
    }
    return ::CallNextHookEx(s->hHookCbt, nCode, wParam, lParam);
}

void CWnd::RouteThroughFramework()
{
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // Keeping AfxWndProc itself as the old procedure would make DefWindowProc call back into it
    // without end.
    if (old != AfxWndProc)
        m_pfnSuper = old;
}

namespace {

// The child that a notification of this kind comes from, if any.
HWND NotifyingChild(HWND hWndParent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        auto* dis = (LPDRAWITEMSTRUCT)lParam;
        // For a menu item hwndItem holds a menu handle, not a window.
        return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* mis = (LPMEASUREITEMSTRUCT)lParam;
        if (!mis || mis->CtlType == ODT_MENU)
            return nullptr;
        // WM_MEASUREITEM carries only a control ID. A parent with an object is searched through
        // all levels of its children; otherwise only its direct children are tried.
        CWnd* parent = CWnd::FromHandlePermanent(hWndParent);
        CWnd* child = parent ? parent->GetDescendantWindow((int)mis->CtlID) : nullptr;
        return child ? child->m_hWnd : ::GetDlgItem(hWndParent, (int)mis->CtlID);
    }
    case WM_COMPAREITEM:
        return lParam ? ((LPCOMPAREITEMSTRUCT)lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return lParam ? ((LPDELETEITEMSTRUCT)lParam)->hwndItem : nullptr;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // A window's own scroll bar sends zero here, which means no child. WM_CTLCOLORDLG gives
        // the dialog itself, which OnWndMsg sorts out by comparing handles.
        return (HWND)lParam;
    default:
        return nullptr;
    }
}

// Relies on the seven messages having consecutive numbers, from the message box to the static
// control.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }
} // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The map belongs to the calling thread. A window that has been detached but still points here
    // gets the system's default handling.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return CWnd::CallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Must be paired with AfxUnhookWindowCreate around the creating call. The hook covers this thread
// only and is shared by nested creations: an inner one raises the depth from 1 to 2, and its
// unhook brings it back to 1 without removing the hook.
void AfxHookWindowCreate(CWnd* pWnd)
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    if (!s->hHookCbt)
        s->hHookCbt = ::SetWindowsHookExA(WH_CBT, CWnd::CbtFilterHook, nullptr, ::GetCurrentThreadId());
    ++s->nHookDepth;
    s->pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    // A null pWndInit means the hook has picked the object up; if it is still set, no window was
    // created for it.
    const bool attached = s->pWndInit == nullptr;
    s->pWndInit = nullptr;
    if (s->nHookDepth > 0 && --s->nHookDepth == 0 && s->hHookCbt) {
        ::UnhookWindowsHookEx(s->hHookCbt);
        s->hHookCbt = nullptr;
    }
    return attached;
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    AFX_THREAD_STATE* s = AfxGetThreadState();
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The name is built from the class's properties, so equal requests find the same class and
    // register it once. The returned text lies in the thread's buffer and is overwritten by the
    // next call on this thread.
    std::snprintf(s->szClassName, sizeof s->szClassName, "Kiv:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle,
                  (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
    WNDCLASSA wc{};
    if (!::GetClassInfoA(hInst, s->szClassName, &wc)) {
        wc.style = nClassStyle;
        // Messages reach the object because the creation hook replaces this procedure, which then
        // serves as the old one for unhandled messages.
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = hInst;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = s->szClassName;
        // Another thread may have won the race; the class is there either way.
        ::RegisterClassA(&wc);
    }
    return s->szClassName;
}

void AfxInitCommonControls()
{
    // A static initializer runs once, even when several threads arrive together.
    static const BOOL done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                                 ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS
                                     | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES
                                     | ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
        return ::InitCommonControlsEx(&icc);
    }();
    (void)done;
}

BOOL AfxInitRichEdit()
{
    // The library is loaded at the first call and never freed; a failure is remembered as well and
    // not tried again.
    static const HMODULE lib = ::LoadLibraryA("riched20.dll");
    return lib != nullptr;
}

// ---------------------------------------------------------------- handles

CWnd::~CWnd()
{
    // A temporary wrapper is not in the permanent map, so deleting it leaves its window alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // The derived parts are gone; the window still gets its last messages.
        ::DestroyWindow(m_hWnd);
        // The handle is still set if the window could not be destroyed. Detaching keeps the map
        // from pointing to a dead object.
        if (m_hWnd)
            Detach();
    }
}

// Never makes a wrapper: null means that this thread has no object bound to the handle, though the
// window may well exist.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto& map = AfxGetThreadState()->permanentWnds;
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    // The wrapper lasts until the thread's next idle time, so callers use it at once and do not
    // store it.
    return AfxTempWrapper(AfxGetThreadState()->tempWnds, hWnd, [](CWnd& w, HWND h) { w.m_hWnd = h; });
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // An object holds one window at a time, and a handle has one permanent object; either conflict
    // is refused without changing anything.
    if (!hWndNew || m_hWnd)
        return FALSE;
    AFX_THREAD_STATE* s = AfxGetThreadState();
    if (s->permanentWnds.count(hWndNew))
        return FALSE;
    // A wrapper handed out earlier stays valid until idle; FromHandle now finds this object.
    s->permanentWnds[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto& map = AfxGetThreadState()->permanentWnds;
        auto it = map.find(h);
        // A temporary wrapper may hold the same handle as a permanent object; its Detach must not
        // remove that object's entry.
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // The map entry has to exist before the procedure changes, or messages in between would find
    // no object and bypass the control's own procedure.
    if (!Attach(hWnd))
        return FALSE;
    RouteThroughFramework();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hCtl = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hCtl ? SubclassWindow(hCtl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure goes back first, while m_hWnd is still known; Detach clears it.
    if (m_hWnd && m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

// --------------------------------------------------------------- creation

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The system takes a colour index plus one as a background brush, so that index 0 differs from
    // no brush.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;
    AfxInitCommonControls();
    // The fields of CREATESTRUCT run in nearly the reverse order of the parameters: height comes
    // before width and y before x.
    CREATESTRUCTA cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                     x,       (LONG)dwStyle,          lpszWindowName, lpszClassName, dwExStyle};
    // PreCreateWindow may change any field or refuse. On refusal PostNcDestroy gives an object
    // that deletes itself there the chance to do so, so no member may be touched afterwards.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // On failure after binding, WM_NCDESTROY has already unbound (and maybe deleted) the object.
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns corners into sizes: a rect of 10, 20, 110, 70 becomes position 10, 20 with size 100 by
    // 50. For a child window the menu parameter carries the control ID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

void CWnd::OnNcDestroy()
{
    HWND h = m_hWnd;
    // If someone else has subclassed the window since, their procedure is on top and must stay;
    // putting the old one back would cut it out.
    if (m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(h, GWLP_WNDPROC) == AfxWndProc)
        ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    // Clears m_hWnd, so a later destructor does not try to destroy the window again.
    Detach();
    // The thread's main window going ends the thread's message loop.
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd == this) {
        // Cleared before the quit message is posted, so nothing finds the dead window through the
        // thread while the loop winds down.
        pThread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

void CWnd::PostNcDestroyFromProc()
{
    // Unbinding comes first because an override of PostNcDestroy may delete the object.
    OnNcDestroy();
    PostNcDestroy();
}

// The base deletes nothing, so objects on the stack or inside others are left to their owners. A
// class made with new may override this to delete itself.
void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------- messages

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd ? ::SendMessageA(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // The system would take a null handle as a message for the thread itself, so it is refused
    // here.
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return FALSE;
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The default procedure runs only when no handler took the message; otherwise the handler's
    // result stands.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // FALSE sends an unhandled command on to the default procedure, which for a subclassed
        // control is its own code.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wParam, lParam, &r))
            return FALSE;
        *pResult = r;
        return TRUE;
    }
    HWND hChild = NotifyingChild(m_hWnd, message, wParam, lParam);
    // The child is asked first, so a control class can draw or colour itself without help from its
    // parent. Comparing with m_hWnd keeps a window from being its own child.
    if (hChild && hChild != m_hWnd) {
        CWnd* pChild = FromHandlePermanent(hChild);
        if (pChild && pChild->OnChildNotify(message, wParam, lParam, pResult))
            return TRUE;
    }
    KivMsg m{message, wParam, lParam, 0, 0, 0, pResult};
    if (IsCtlColor(message)) {
        // Seven colour messages become one map entry, told apart by nCtlColor: WM_CTLCOLOREDIT,
        // one above the first, gives 1, and WM_CTLCOLORSTATIC gives 6.
        m.message = WM_CTLCOLOR;
        m.nCtlColor = message - WM_CTLCOLORMSGBOX;
    }
    return DispatchToMap(m, pResult);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control keeps its built-in behaviour this way; calling DefWindowProcA directly
    // would lose it.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Uses the message as it arrived, so changes that a handler makes to its own parameters have
    // no effect here.
    const MSG& m = AfxGetThreadState()->lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    HWND hCtl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (hCtl) {
        CWnd* pChild = FromHandlePermanent(hCtl);
        // A command has no result to hand back, hence the null; ReflectChildNotify supplies a
        // local in its place.
        if (pChild && pChild != this && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    } else {
        // An accelerator arrives with 1 in the high word and a menu with 0; without this, one map
        // entry could not serve both.
        nCode = 0; // menus and accelerators are both plain commands
    }
    KivMsg m{WM_COMMAND, wParam, lParam, nID, (UINT)nCode, 0, nullptr};
    return OnCmdMsg(nID, nCode, &m);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nm = (NMHDR*)lParam;
    if (!nm)
        return FALSE;
    CWnd* pChild = FromHandlePermanent(nm->hwndFrom);
    // As with commands, the sending control may take its own notification before the parent's map
    // sees it.
    if (pChild && pChild != this && pChild->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
        return TRUE;
    KivMsg m{WM_NOTIFY, wParam, lParam, (UINT)nm->idFrom, nm->code, 0, pResult};
    return DispatchToMap(m, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT local = 0;
    // The added base keeps a reflected message apart from the same message sent to the child by
    // its own children.
    KivMsg m{WM_REFLECT_BASE + message, wParam, lParam, 0, 0, 0, pResult ? pResult : &local};
    if (message == WM_COMMAND) {
        m.nID = LOWORD(wParam);
        // A wParam of 0x03000065 gives ID 0x65 and code 0x300.
        m.nCode = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        auto* nm = (NMHDR*)lParam;
        m.nID = (UINT)nm->idFrom;
        m.nCode = nm->code;
    } else if (IsCtlColor(message)) {
        m.message = WM_REFLECT_BASE + WM_CTLCOLOR;
        m.nCtlColor = message - WM_CTLCOLORMSGBOX;
    }
    return DispatchToMap(m, m.pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Asks from the focused or clicked window outward. For a popup GetParent returns the owner, so
    // the walk can pass from a dialog into the window that owns it.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* pWnd = FromHandlePermanent(h);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // Tested after the call, so the stop window is itself asked. With a null stop the walk
        // goes on to the outermost window.
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

// ------------------------------------------------------------------ helpers

int AfxGetWindowText(HWND hWnd, CString& rString)
{
    int n = hWnd ? ::GetWindowTextLengthA(hWnd) : 0;
    // The extra character is for the terminating zero. The length reported before can be larger
    // than the real text, so the count actually copied sets the string's final length.
    n = hWnd ? ::GetWindowTextA(hWnd, rString.GetBuffer(n + 1), n + 1) : 0;
    rString.ReleaseBuffer(n);
    return n;
}

void CWnd::GetWindowText(CString& rString) const { AfxGetWindowText(m_hWnd, rString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    return AfxGetWindowText(::GetDlgItem(m_hWnd, nID), rString);
}

namespace {
BOOL ModifyStyleLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    // Added bits win over removed ones: with style 0x5, remove 0x4 and add 0x6, the result is 0x7.
    DWORD style = (DWORD)::GetWindowLongPtrA(hWnd, nIndex), next = (style & ~dwRemove) | dwAdd;
    // FALSE here means that nothing had to change.
    if (style == next)
        return FALSE;
    ::SetWindowLongPtrA(hWnd, nIndex, (LONG_PTR)next);
    // Windows caches frame data, so a change of border needs SWP_FRAMECHANGED passed here. With 0
    // the style changes without any update of the window.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CWnd* CWnd::GetDescendantWindow(int nID) const
{
    // Direct children come first, so a near control wins over a deeper one with the same ID; after
    // that the search goes down one child's whole subtree before the next. The result may be a
    // temporary wrapper.
    if (HWND h = ::GetDlgItem(m_hWnd, nID))
        return FromHandle(h);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* found = FromHandle(child)->GetDescendantWindow(nID);
        if (found)
            return found;
    }
    return nullptr;
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // A null object gives the same value as HWND_TOP, so callers who want the order left alone
    // pass SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

// These four hold the system's special order values, not real windows, and serve only as the first
// argument of SetWindowPos.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)&lpRect->left);
    ::ClientToScreen(m_hWnd, (LPPOINT)&lpRect->right);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)&lpRect->left);
    ::ScreenToClient(m_hWnd, (LPPOINT)&lpRect->right);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect area;
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is centred in its parent even when another owner was passed.
    if (GetStyle() & WS_CHILD)
        hOwner = ::GetParent(m_hWnd);
    // A hidden or minimized owner gives no useful place, so the screen's work area is used.
    if (hOwner && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner)) {
        ::GetWindowRect(hOwner, &area);
        // Child positions count from the parent's client area, so the screen rectangle is replaced
        // by one that starts at 0, 0.
        if (GetStyle() & WS_CHILD) {
            ::GetClientRect(hOwner, &area);
        }
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    CRect rc;
    GetWindowRect(&rc);
    // In an area from 0 to 800 a window 300 wide gets x = 250. One wider than the area starts left
    // of it: 200 against 300 gives -50.
    int x = area.left + (area.Width() - rc.Width()) / 2, y = area.top + (area.Height() - rc.Height()) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Goes through the application so that its override sees the call; without an application nothing
// happens.
void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(dwData, nCmd);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // A missing caption becomes the application's name. Without an application the system shows
    // the box and picks its own default caption.
    if (CWinApp* app = AfxGetApp())
        return app->ShowMessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : app->m_pszAppName, nType);
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
