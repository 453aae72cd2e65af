// Message maps: each class's static table from window messages, commands and
// notifications to typed member handlers, searched from the most derived
// class to its bases. The ON_* macros make one entry each; the handler's
// argument types are fixed by the macro, so a wrong signature fails to build.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "Geometry.h"

class CCmdTarget;
class CWnd;
class CDC;
class CMenu;

// A child's notification as the child's own map sees it (reflection).
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// Every WM_CTLCOLORxxx reaches handlers as this one message, with the kind apart.
constexpr UINT WM_CTLCOLOR = 0x0019;

// What a thunk gets: the message as sent, plus the parts that commands and
// notifications have already been split into.
struct KivMsg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;            // command or notification id
    UINT nCode;          // command or notification code
    UINT nCtlColor;      // CTLCOLOR_xxx for WM_CTLCOLOR
    LRESULT* pResult;    // notification result
    bool handled = true; // a thunk that declines clears it
};

typedef LRESULT (*KivMsgThunk)(CCmdTarget* pTarget, KivMsg& msg);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;           // message, WM_COMMAND, WM_NOTIFY or WM_REFLECT_BASE + one of those
    UINT nCode;              // control or notification code
    UINT nID;                // first id of the range
    UINT nLastID;            // last id of the range
    const UINT* pRegistered; // registered message: its number, read at dispatch time
    KivMsgThunk pfn;         // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace kiv {
template <class T>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};
template <auto F>
using ClassOf = typename MemberOf<decltype(F)>::type;
template <auto F>
ClassOf<F>* Self(CCmdTarget* p)
{
    return static_cast<ClassOf<F>*>(p);
}

CWnd* WndFromHandle(HWND hWnd);

template <auto F>
LRESULT Message(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)(m.wParam, m.lParam);
}
template <auto F>
LRESULT Void(CCmdTarget* p, KivMsg&)
{
    (Self<F>(p)->*F)();
    return 0;
}
template <auto F>
LRESULT VoidBool(CCmdTarget* p, KivMsg&)
{
    return (Self<F>(p)->*F)() ? 1 : 0;
}
template <auto F>
LRESULT Range(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(m.nID);
    return 0;
}
template <auto F>
LRESULT ControlEx(CCmdTarget* p, KivMsg& m)
{
    m.handled = (Self<F>(p)->*F)() != FALSE;
    return 0;
}
template <auto F>
LRESULT Notify(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((NMHDR*)m.lParam, m.pResult);
    return *m.pResult;
}
template <auto F>
LRESULT NotifyEx(CCmdTarget* p, KivMsg& m)
{
    m.handled = (Self<F>(p)->*F)((NMHDR*)m.lParam, m.pResult) != FALSE;
    return *m.pResult;
}
template <auto F>
LRESULT NotifyRange(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(m.nID, (NMHDR*)m.lParam, m.pResult);
    return *m.pResult;
}
template <auto F>
LRESULT Create(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)((LPCREATESTRUCT)m.lParam);
}
template <auto F>
LRESULT Timer(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT_PTR)m.wParam);
    return 0;
}
template <auto F>
LRESULT Size(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, (short)LOWORD(m.lParam), (short)HIWORD(m.lParam));
    return 0;
}
template <auto F>
LRESULT Move(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((short)LOWORD(m.lParam), (short)HIWORD(m.lParam));
    return 0;
}
template <auto F>
LRESULT Mouse(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, CPoint(m.lParam));
    return 0;
}
template <auto F>
LRESULT Key(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, (UINT)LOWORD(m.lParam), (UINT)HIWORD(m.lParam));
    return 0;
}
template <auto F>
LRESULT WndArg(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(WndFromHandle((HWND)m.wParam));
    return 0;
}
template <auto F>
LRESULT WndLArg(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(WndFromHandle((HWND)m.lParam));
    return 0;
}
template <auto F>
LRESULT HelpInfo(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)((HELPINFO*)m.lParam);
}
template <auto F>
LRESULT ShowWindow(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((BOOL)m.wParam, (UINT)m.lParam);
    return 0;
}
template <auto F>
LRESULT Activate(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(LOWORD(m.wParam), WndFromHandle((HWND)m.lParam), HIWORD(m.wParam));
    return 0;
}
template <auto F>
LRESULT SetCursor(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)(WndFromHandle((HWND)m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
}
template <auto F>
LRESULT Scroll(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(LOWORD(m.wParam), (short)HIWORD(m.wParam), WndFromHandle((HWND)m.lParam));
    return 0;
}
template <auto F>
LRESULT ContextMenu(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)(WndFromHandle((HWND)m.wParam), CPoint(m.lParam));
    return 0;
}
template <auto F>
LRESULT SysCommand(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, m.lParam);
    return 0;
}
template <auto F>
LRESULT MinMax(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((MINMAXINFO*)m.lParam);
    return 0;
}
template <auto F>
LRESULT WindowPos(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((WINDOWPOS*)m.lParam);
    return 0;
}
template <auto F>
LRESULT Setting(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, (LPCSTR)m.lParam);
    return 0;
}
template <auto F>
LRESULT DropFiles(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((HDROP)m.wParam);
    return 0;
}
template <auto F>
LRESULT HitTest(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)(CPoint(m.lParam));
}
template <auto F>
LRESULT EndSession(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((BOOL)m.wParam);
    return 0;
}
template <auto F>
LRESULT CopyData(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)(WndFromHandle((HWND)m.wParam), (COPYDATASTRUCT*)m.lParam);
}
template <auto F>
LRESULT GetDlgCode(CCmdTarget* p, KivMsg&)
{
    return (Self<F>(p)->*F)();
}
template <auto F>
LRESULT DrawItem(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((int)m.wParam, (LPDRAWITEMSTRUCT)m.lParam);
    return TRUE;
}
template <auto F>
LRESULT MeasureItem(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((int)m.wParam, (LPMEASUREITEMSTRUCT)m.lParam);
    return TRUE;
}
template <auto F>
LRESULT ItemToIndex(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)(LOWORD(m.wParam), HIWORD(m.wParam));
}

template <auto F>
LRESULT NcActivate(CCmdTarget* p, KivMsg& m)
{
    return (Self<F>(p)->*F)((BOOL)m.wParam);
}
template <auto F>
LRESULT Moving(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, (LPRECT)m.lParam);
    return TRUE;
}
template <auto F>
LRESULT DisplayChange(CCmdTarget* p, KivMsg& m)
{
    (Self<F>(p)->*F)((UINT)m.wParam, (int)(short)LOWORD(m.lParam), (int)(short)HIWORD(m.lParam));
    return 0;
}

// Handlers that take a CDC* or CMenu* get one wrapped round the handle for the call.
template <auto F>
LRESULT EraseBkgnd(CCmdTarget* p, KivMsg& m);
template <auto F>
LRESULT CtlColor(CCmdTarget* p, KivMsg& m);
template <auto F>
LRESULT CtlColorReflect(CCmdTarget* p, KivMsg& m);
template <auto F>
LRESULT InitMenu(CCmdTarget* p, KivMsg& m);
template <auto F>
LRESULT InitMenuPopup(CCmdTarget* p, KivMsg& m);
} // namespace kiv

// In the class body.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

// In one source file. The table lives in a member function so that the
// entries may name protected handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        typedef baseClass TheBaseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr, nullptr                                                                                   \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

#define KIV_ENTRY(msg, code, first, last, thunk, fn)                                                                   \
    {(UINT)(msg), (UINT)(code), (UINT)(first), (UINT)(last), nullptr, &kiv::thunk<&ThisClass::fn>},

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(message, fn) KIV_ENTRY(message, 0, 0, 0, Message, fn)
// The message number lives in a UINT filled by RegisterWindowMessage.
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) {0, 0, 0, 0, &nMessageVariable, &kiv::Message<&ThisClass::fn>},
// void fn()
#define ON_COMMAND(id, fn) KIV_ENTRY(WM_COMMAND, 0, id, id, Void, fn)
// void fn(UINT id)
#define ON_COMMAND_RANGE(idFirst, idLast, fn) KIV_ENTRY(WM_COMMAND, 0, idFirst, idLast, Range, fn)
// void fn()
#define ON_CONTROL(code, id, fn) KIV_ENTRY(WM_COMMAND, code, id, id, Void, fn)
// void fn(UINT id)
#define ON_CONTROL_RANGE(code, idFirst, idLast, fn) KIV_ENTRY(WM_COMMAND, code, idFirst, idLast, Range, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) KIV_ENTRY(WM_NOTIFY, code, id, id, Notify, fn)
// void fn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, idFirst, idLast, fn) KIV_ENTRY(WM_NOTIFY, code, idFirst, idLast, NotifyRange, fn)

// Reflected to the control's own object. void fn() / void fn(NMHDR*, LRESULT*);
// the _EX forms return BOOL, and FALSE lets the parent see the notification too.
#define ON_CONTROL_REFLECT(code, fn) KIV_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, Void, fn)
#define ON_CONTROL_REFLECT_EX(code, fn) KIV_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFF, ControlEx, fn)
#define ON_NOTIFY_REFLECT(code, fn) KIV_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, Notify, fn)
#define ON_NOTIFY_REFLECT_EX(code, fn) KIV_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFF, NotifyEx, fn)
// HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush lets the parent colour it.
#define ON_WM_CTLCOLOR_REFLECT() KIV_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, CtlColorReflect, CtlColor)
// int VKeyToItem(UINT nKey, UINT nIndex) / int CharToItem(UINT nChar, UINT nIndex)
#define ON_WM_VKEYTOITEM_REFLECT() KIV_ENTRY(WM_REFLECT_BASE + WM_VKEYTOITEM, 0, 0, 0, ItemToIndex, VKeyToItem)
#define ON_WM_CHARTOITEM_REFLECT() KIV_ENTRY(WM_REFLECT_BASE + WM_CHARTOITEM, 0, 0, 0, ItemToIndex, CharToItem)
// void HScroll(UINT nSBCode, UINT nPos) style handlers come through ON_MESSAGE.

// Standard window messages, each with its handler's usual name and form.
#define ON_WM_CREATE() KIV_ENTRY(WM_CREATE, 0, 0, 0, Create, OnCreate)                 // int (LPCREATESTRUCT)
#define ON_WM_DESTROY() KIV_ENTRY(WM_DESTROY, 0, 0, 0, Void, OnDestroy)                // void ()
#define ON_WM_CLOSE() KIV_ENTRY(WM_CLOSE, 0, 0, 0, Void, OnClose)                      // void ()
#define ON_WM_PAINT() KIV_ENTRY(WM_PAINT, 0, 0, 0, Void, OnPaint)                      // void ()
#define ON_WM_ERASEBKGND() KIV_ENTRY(WM_ERASEBKGND, 0, 0, 0, EraseBkgnd, OnEraseBkgnd) // BOOL (CDC*)
#define ON_WM_TIMER() KIV_ENTRY(WM_TIMER, 0, 0, 0, Timer, OnTimer)                     // void (UINT_PTR)
#define ON_WM_SIZE() KIV_ENTRY(WM_SIZE, 0, 0, 0, Size, OnSize)                         // void (UINT, int, int)
#define ON_WM_MOVE() KIV_ENTRY(WM_MOVE, 0, 0, 0, Move, OnMove)                         // void (int, int)
#define ON_WM_SHOWWINDOW() KIV_ENTRY(WM_SHOWWINDOW, 0, 0, 0, ShowWindow, OnShowWindow) // void (BOOL, UINT)
#define ON_WM_ACTIVATE() KIV_ENTRY(WM_ACTIVATE, 0, 0, 0, Activate, OnActivate)         // void (UINT, CWnd*, BOOL)
#define ON_WM_SETFOCUS() KIV_ENTRY(WM_SETFOCUS, 0, 0, 0, WndArg, OnSetFocus)           // void (CWnd*)
#define ON_WM_KILLFOCUS() KIV_ENTRY(WM_KILLFOCUS, 0, 0, 0, WndArg, OnKillFocus)        // void (CWnd*)
#define ON_WM_CAPTURECHANGED() KIV_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, WndLArg, OnCaptureChanged) // void (CWnd*)
#define ON_WM_HELPINFO() KIV_ENTRY(WM_HELP, 0, 0, 0, HelpInfo, OnHelpInfo)                      // BOOL (HELPINFO*)
#define ON_WM_INITMENU() KIV_ENTRY(WM_INITMENU, 0, 0, 0, InitMenu, OnInitMenu)                  // void (CMenu*)
#define ON_WM_INITMENUPOPUP()                                                                                          \
    KIV_ENTRY(WM_INITMENUPOPUP, 0, 0, 0, InitMenuPopup, OnInitMenuPopup)                   // void (CMenu*, UINT, BOOL)
#define ON_WM_CONTEXTMENU() KIV_ENTRY(WM_CONTEXTMENU, 0, 0, 0, ContextMenu, OnContextMenu) // void (CWnd*, CPoint)
#define ON_WM_LBUTTONDOWN() KIV_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, Mouse, OnLButtonDown)       // void (UINT, CPoint)
#define ON_WM_LBUTTONUP() KIV_ENTRY(WM_LBUTTONUP, 0, 0, 0, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KIV_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KIV_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() KIV_ENTRY(WM_RBUTTONUP, 0, 0, 0, Mouse, OnRButtonUp)
#define ON_WM_MOUSEMOVE() KIV_ENTRY(WM_MOUSEMOVE, 0, 0, 0, Mouse, OnMouseMove)
#define ON_WM_KEYDOWN() KIV_ENTRY(WM_KEYDOWN, 0, 0, 0, Key, OnKeyDown) // void (UINT, UINT, UINT)
#define ON_WM_KEYUP() KIV_ENTRY(WM_KEYUP, 0, 0, 0, Key, OnKeyUp)
#define ON_WM_CHAR() KIV_ENTRY(WM_CHAR, 0, 0, 0, Key, OnChar)
#define ON_WM_SYSKEYDOWN() KIV_ENTRY(WM_SYSKEYDOWN, 0, 0, 0, Key, OnSysKeyDown)
#define ON_WM_SYSKEYUP() KIV_ENTRY(WM_SYSKEYUP, 0, 0, 0, Key, OnSysKeyUp)
#define ON_WM_SETCURSOR() KIV_ENTRY(WM_SETCURSOR, 0, 0, 0, SetCursor, OnSetCursor) // BOOL (CWnd*, UINT, UINT)
// int (CWnd* desktop, UINT hitTest, UINT message): MA_ACTIVATE, MA_NOACTIVATE, ...
#define ON_WM_MOUSEACTIVATE() KIV_ENTRY(WM_MOUSEACTIVATE, 0, 0, 0, SetCursor, OnMouseActivate)
#define ON_WM_HSCROLL() KIV_ENTRY(WM_HSCROLL, 0, 0, 0, Scroll, OnHScroll)          // void (UINT, UINT, CWnd*)
#define ON_WM_VSCROLL() KIV_ENTRY(WM_VSCROLL, 0, 0, 0, Scroll, OnVScroll)
#define ON_WM_CTLCOLOR() KIV_ENTRY(WM_CTLCOLOR, 0, 0, 0, CtlColor, OnCtlColor) // HBRUSH (CDC*, CWnd*, UINT)
#define ON_WM_DRAWITEM() KIV_ENTRY(WM_DRAWITEM, 0, 0, 0, DrawItem, OnDrawItem) // void (int, LPDRAWITEMSTRUCT)
#define ON_WM_MEASUREITEM()                                                                                            \
    KIV_ENTRY(WM_MEASUREITEM, 0, 0, 0, MeasureItem, OnMeasureItem) // void (int, LPMEASUREITEMSTRUCT)
#define ON_WM_SYSCOMMAND() KIV_ENTRY(WM_SYSCOMMAND, 0, 0, 0, SysCommand, OnSysCommand)      // void (UINT, LPARAM)
#define ON_WM_GETMINMAXINFO() KIV_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, MinMax, OnGetMinMaxInfo) // void (MINMAXINFO*)
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    KIV_ENTRY(WM_WINDOWPOSCHANGING, 0, 0, 0, WindowPos, OnWindowPosChanging) // void (WINDOWPOS*)
#define ON_WM_WINDOWPOSCHANGED() KIV_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, WindowPos, OnWindowPosChanged)
#define ON_WM_SYSCOLORCHANGE() KIV_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, Void, OnSysColorChange) // void ()
#define ON_WM_SETTINGCHANGE() KIV_ENTRY(WM_SETTINGCHANGE, 0, 0, 0, Setting, OnSettingChange) // void (UINT, LPCSTR)
#define ON_WM_DROPFILES() KIV_ENTRY(WM_DROPFILES, 0, 0, 0, DropFiles, OnDropFiles)           // void (HDROP)
#define ON_WM_NCHITTEST() KIV_ENTRY(WM_NCHITTEST, 0, 0, 0, HitTest, OnNcHitTest)             // LRESULT (CPoint)
#define ON_WM_QUERYENDSESSION() KIV_ENTRY(WM_QUERYENDSESSION, 0, 0, 0, VoidBool, OnQueryEndSession) // BOOL ()
#define ON_WM_ENDSESSION() KIV_ENTRY(WM_ENDSESSION, 0, 0, 0, EndSession, OnEndSession)              // void (BOOL)
#define ON_WM_COPYDATA() KIV_ENTRY(WM_COPYDATA, 0, 0, 0, CopyData, OnCopyData)         // BOOL (CWnd*, COPYDATASTRUCT*)
#define ON_WM_GETDLGCODE() KIV_ENTRY(WM_GETDLGCODE, 0, 0, 0, GetDlgCode, OnGetDlgCode) // UINT ()
// The non-client area: painting, activation and the mouse over frame and caption
// (the hit-test code and the screen position).
#define ON_WM_NCPAINT() KIV_ENTRY(WM_NCPAINT, 0, 0, 0, Void, OnNcPaint)                // void ()
#define ON_WM_NCACTIVATE() KIV_ENTRY(WM_NCACTIVATE, 0, 0, 0, NcActivate, OnNcActivate) // BOOL (BOOL)
#define ON_WM_NCMOUSEMOVE() KIV_ENTRY(WM_NCMOUSEMOVE, 0, 0, 0, Mouse, OnNcMouseMove)   // void (UINT, CPoint)
#define ON_WM_NCLBUTTONDOWN() KIV_ENTRY(WM_NCLBUTTONDOWN, 0, 0, 0, Mouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() KIV_ENTRY(WM_NCLBUTTONUP, 0, 0, 0, Mouse, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() KIV_ENTRY(WM_NCLBUTTONDBLCLK, 0, 0, 0, Mouse, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() KIV_ENTRY(WM_NCRBUTTONDOWN, 0, 0, 0, Mouse, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() KIV_ENTRY(WM_NCRBUTTONUP, 0, 0, 0, Mouse, OnNcRButtonUp)
// Moving and sizing by the user, display and palette changes, modes cancelled.
#define ON_WM_MOVING() KIV_ENTRY(WM_MOVING, 0, 0, 0, Moving, OnMoving)                    // void (UINT, LPRECT)
#define ON_WM_ENTERSIZEMOVE() KIV_ENTRY(WM_ENTERSIZEMOVE, 0, 0, 0, Void, OnEnterSizeMove) // void ()
#define ON_WM_EXITSIZEMOVE() KIV_ENTRY(WM_EXITSIZEMOVE, 0, 0, 0, Void, OnExitSizeMove)    // void ()
#define ON_WM_DISPLAYCHANGE()                                                                                          \
    KIV_ENTRY(WM_DISPLAYCHANGE, 0, 0, 0, DisplayChange, OnDisplayChange) // void (UINT bitsPerPixel, int cx, int cy)
#define ON_WM_QUERYNEWPALETTE() KIV_ENTRY(WM_QUERYNEWPALETTE, 0, 0, 0, VoidBool, OnQueryNewPalette) // BOOL ()
#define ON_WM_CANCELMODE() KIV_ENTRY(WM_CANCELMODE, 0, 0, 0, Void, OnCancelMode)                    // void ()
