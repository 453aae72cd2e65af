// The exchange functions for texts, numbers, check boxes, radio groups,
// combo and list indexes and bound controls.
#include "DataExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "WinApp.h"
#include "Wnd.h"

// Moves values between dialog controls and member variables in the direction m_bSaveAndValidate
// selects, and checks them when saving. Each transfer function finds its control through
// PrepareCtrl or PrepareEditCtrl, which record it as the last control. A check acts on that
// record, so it must come straight after the transfer of the same value. The first failure goes
// through Fail, and the functions after it return without touching a control or a member.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // This must follow PrepareCtrl, which clears the flag; the other way round, Fail would focus
    // the control without selecting its text.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail(LPCSTR lpszPrompt)
{
    if (m_bFailed)
        return;
    m_bFailed = TRUE;
    if (lpszPrompt)
        AfxMessageBox(lpszPrompt, MB_ICONEXCLAMATION);
    if (m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
}

namespace {
CString ControlText(HWND h)
{
    CString s;
    AfxGetWindowText(h, s);
    return s;
}

// The whole text as a base-10 number that fits T; FALSE for anything else.
template <class T>
BOOL ParseNumber(LPCSTR text, T& out)
{
    constexpr bool isSigned = std::numeric_limits<T>::is_signed;
    while (*text == ' ' || *text == '\t')
        ++text;
    // A minus sign is refused here for unsigned types because strtoull accepts one and wraps the
    // result: -18446744073709551615 would come back as 1.
    if (!*text || (!isSigned && *text == '-'))
        return FALSE;
    char* end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it, so an older ERANGE would
    // reject a good number.
    errno = 0;
    long long sv = 0;
    unsigned long long uv = 0;
    if (isSigned)
        sv = std::strtoll(text, &end, 10);
    else
        uv = std::strtoull(text, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // With no digits, as in "abc", end stays at text. Leftover characters fail as well, so "42 "
    // passes and "42x" does not.
    if (end == text || *end || errno == ERANGE)
        return FALSE;
    // The 64-bit result must also fit T: 3000000000 is refused for int, whose maximum is
    // 2147483647, but accepted for UINT.
    if (isSigned ? (sv < (long long)std::numeric_limits<T>::min() || sv > (long long)std::numeric_limits<T>::max())
                 : uv > (unsigned long long)std::numeric_limits<T>::max())
        return FALSE;
    out = isSigned ? (T)sv : (T)uv;
    return TRUE;
}

template <class T>
void ExchangeNumber(CDataExchange* pDX, int nIDC, T& value)
{
    constexpr bool isSigned = std::numeric_limits<T>::is_signed;
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // ParseNumber writes value only on success, so a refused entry, an empty one included,
        // leaves the member as it was.
        if (!ParseNumber(ControlText(h), value))
            pDX->Fail(isSigned ? "Please enter an integer." : "Please enter a positive integer.");
    } else {
        char buf[32];
        if (isSigned)
            std::snprintf(buf, sizeof buf, "%lld", (long long)value);
        else
            std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)value);
        ::SetWindowTextA(h, buf);
    }
}

// Both bounds are inclusive, and only saving is checked. The format must suit T, because the
// bounds go to snprintf as they are.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, LPCSTR format)
{
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, format, minVal, maxVal);
    pDX->Fail(prompt);
}

bool IsRadio(HWND h) { return (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }
} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(h);
    else
        ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeNumber(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeNumber(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { ExchangeNumber(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { ExchangeNumber(pDX, nIDC, value); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    // -1 remains if no button is checked; when loading, -1 matches no index and so clears the
    // whole group.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from the first button to the next control with WS_GROUP.
    int index = 0;
    for (HWND b = h; b; b = ::GetWindow(b, GW_HWNDNEXT)) {
        if (b != h && (::GetWindowLongPtrA(b, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls are stepped over without being counted: a radio button, a label and a
        // radio button give the indexes 0 and 1.
        if (!IsRadio(b))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    // CB_GETCURSEL answers -1 when nothing is selected, and CB_SETCURSEL with -1 clears the
    // selection, so -1 works in both directions.
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(h, CB_SETCURSEL, (WPARAM)index, 0);
}

// Loading selects the first item that begins with value, ignoring case; only when there is none is
// the text set directly.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(h);
    } else if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)value.GetString()) == CB_ERR) {
        ::SetWindowTextA(h, value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // An object that already has a window is left alone, so repeated UpdateData calls do not
    // subclass the control twice.
    if (pDX->m_bFailed || rControl.m_hWnd)
        return;
    pDX->PrepareCtrl(nIDC);
    rControl.SubclassDlgItem((UINT)nIDC, pDX->m_pDlgWnd);
}

// Loading sets the control's own typing limit; saving checks the length as well, since that limit
// does not hold back text set by a program.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->m_hWndLastControl;
    if (!pDX->m_bSaveAndValidate) {
        char cls[16] = {};
        ::GetClassNameA(h, cls, sizeof cls);
        const bool combo = lstrcmpiA(cls, "ComboBox") == 0;
        ::SendMessageA(h, combo ? CB_LIMITTEXT : EM_LIMITTEXT, (WPARAM)nChars, 0);
    } else if (value.GetLength() > nChars) {
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, "Enter no more than %d characters.", nChars);
        pDX->Fail(prompt);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter an integer between %d and %d.");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter an integer between %u and %u.");
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter an integer between %ld and %ld.");
}
