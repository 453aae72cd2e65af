// The version box closes itself on its timer.
#include "BCStartupBox.h"
#include "KestrimIds.h"

// Shows a fixed version text and starts a timer whose first tick closes the box.
BEGIN_MESSAGE_MAP(BCStartupBox, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BCStartupBox::BCStartupBox(CWnd* parent) : CDialog(IDD_STARTUP, parent) {}

BOOL BCStartupBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_STARTUP_VERSION, "Version 1.12 Beta");
    m_timer = SetTimer(TIMER_ID, PERIOD_MS);
    return TRUE;
}

void BCStartupBox::OnTimer(UINT_PTR)
{
    // Posted, so the close is handled after this handler has returned and the timer is stopped.
    PostMessage(WM_CLOSE);
    KillTimer(TIMER_ID);
    Default();
}
