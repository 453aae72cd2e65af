// Pages: the container's queries, Enter and Esc for the holder, help, and
// the end of the page's pending requests.
#include "BCPaneDialog.h"
#include "BCDialog.h"
#include "ClientMessages.h"
#include "PendingRequests.h"

// Gives the container's four page queries a default answer of 0 and keeps Enter and Esc from
// ending the page by passing them to the parent. Owner changes and close requests run through
// m_subDialog, so a modal dialog running over the page takes part in both.
BEGIN_MESSAGE_MAP(BCPaneDialog, CDialog)
    ON_MESSAGE(BC_MSG_PAGE_FORWARD, OnForwardMessage)
    ON_MESSAGE(BC_MSG_PAGE_BACKWARD, OnBackwardMessage)
    ON_MESSAGE(BC_MSG_PAGE_CHECK, OnCheckMessage)
    ON_MESSAGE(BC_MSG_PAGE_CHECK_BACK, OnCheckBackMessage)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BCPaneDialog::BCPaneDialog(BCContact* owner, UINT dialogId, UINT helpId, CWnd* parent)
    : CDialog(dialogId, parent), m_owner(owner), m_helpId(helpId)
{
}

void BCPaneDialog::SetOwner(BCContact* owner)
{
    m_owner = owner;
    if (BCDialog* dialog = m_subDialog.GetDialog())
        dialog->SetOwner(owner);
}

LRESULT BCPaneDialog::OnPageForward() { return 0; }
LRESULT BCPaneDialog::OnPageBackward() { return 0; }
LRESULT BCPaneDialog::OnPageCheck() { return 0; }
LRESULT BCPaneDialog::OnPageCheckBack() { return 0; }

BOOL BCPaneDialog::CanClose() { return m_subDialog.RequestClose() ? TRUE : FALSE; }

void BCPaneDialog::OnOK()
{
    // The base OnOK would call EndDialog, which only hides a modeless child, so it is not called.
    if (CWnd* holder = GetParent())
        holder->PostMessage(BC_MSG_PAGE_ENTER);
}

void BCPaneDialog::OnCancel()
{
    if (CWnd* holder = GetParent())
        holder->PostMessage(WM_CLOSE);
}

BOOL BCPaneDialog::OnHelpInfo(HELPINFO*)
{
    // TRUE ends the message here; default handling would hand WM_HELP back to the parent, which
    // forwards it to this page.
    WinHelp(m_helpId, HELP_CONTEXT);
    return TRUE;
}

void BCPaneDialog::PostNcDestroy()
{
    g_pendingRequests.ForgetWindow(this);
    CDialog::PostNcDestroy();
}
