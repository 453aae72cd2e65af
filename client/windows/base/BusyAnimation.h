// The busy animation (resource 105) that a dialog plays while its request
// is out.
#pragma once
#include "Framework.h"
#include <commctrl.h>

inline void OpenBusyAnimation(CWnd* dialog, int id)
{
    dialog->SendDlgItemMessage(id, ACM_OPENA, WPARAM(AfxGetResourceHandle()), LPARAM(MAKEINTRESOURCEA(105)));
}

inline void PlayBusyAnimation(CWnd* dialog, int id, BOOL on)
{
    if (on)
        dialog->SendDlgItemMessage(id, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
    else
        dialog->SendDlgItemMessage(id, ACM_STOP, 0, 0);
}
