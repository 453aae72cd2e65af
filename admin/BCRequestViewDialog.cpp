// The request view's fields.
#include "BCRequestViewDialog.h"
#include "BCAccountSheet.h"
#include "BCRequestList.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"

// Fills the fields from the request it was given, without copying or deleting it, and opens the
// account sheet on the same record at the press of a button.
BEGIN_MESSAGE_MAP(BCRequestViewDialog, BCBaseDialog)
    ON_BN_CLICKED(IDC_REQVIEW_USER, OnViewUser)
END_MESSAGE_MAP()

BCRequestViewDialog::BCRequestViewDialog(BCUserRecord* request, CWnd* parent)
    : BCBaseDialog(0, IDD_REQUEST_VIEW, nullptr, 0, parent), m_request(request)
{
}

BOOL BCRequestViewDialog::OnInitDialog()
{
    BCBaseDialog::OnInitDialog();
    SetDlgItemText(IDC_REQVIEW_NICKNAME, ReadOnlyText(m_request->nickname));
    SetDlgItemText(IDC_REQVIEW_EMAIL, ReadOnlyText(m_request->email));
    // A missing reason is left blank, where the two fields above show "N\A".
    SetDlgItemText(IDC_REQVIEW_REASON, m_request->reason ? m_request->reason : "");
    return TRUE;
}

void BCRequestViewDialog::OnViewUser()
{
    // The sheet works on a local pointer, so m_request itself stays unchanged for another press.
    BCUserRecord* record = m_request;
    RunAccountSheet(SHEET_VIEW_REQUEST, record, this);
}
