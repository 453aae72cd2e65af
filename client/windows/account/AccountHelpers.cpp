// The account dialogs' shared helpers.
#include "AccountHelpers.h"

#include <commctrl.h>

void OpenWaitAnimation(CWnd* dialog, int controlId)
{
    ::SendDlgItemMessageA(dialog->GetSafeHwnd(), controlId, ACM_OPENA, WPARAM(AfxGetResourceHandle()),
                          LPARAM(MAKEINTRESOURCEA(105)));
}

void PlayWaitAnimation(CWnd* dialog, int controlId, bool play)
{
    HWND animation = ::GetDlgItem(dialog->GetSafeHwnd(), controlId);
    if (play)
        ::SendMessageA(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    else
        ::SendMessageA(animation, ACM_STOP, 0, 0);
}

CString WithoutLeadingBlanks(const CString& text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return CString(p);
}
