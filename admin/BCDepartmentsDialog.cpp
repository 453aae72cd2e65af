// Editing the departments: rows carry their code, 0 for a new one.
#include "BCDepartmentsDialog.h"
#include "AdminHelpers.h"
#include "KestrimIds.h"

// Edits a department list through a list box that serves as the working copy: the text of a row is
// the name and its item data the code. OnInitDialog fills the rows from m_list, the buttons change
// only the rows and set m_changed, and OnOK writes them back. Until then m_list is untouched, so
// cancelling needs no undo. The second dialog asks for one name, for both Add and Edit.
BEGIN_MESSAGE_MAP(BCDepartmentsDialog, CDialog)
    ON_BN_CLICKED(IDC_DEPT_ADD, OnAdd)
    ON_BN_CLICKED(IDC_DEPT_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_DEPT_EDIT, OnEdit)
    ON_LBN_SELCHANGE(IDC_DEPT_LIST, OnSelChange)
END_MESSAGE_MAP()

BCDepartmentsDialog::BCDepartmentsDialog(BCDepartmentList& list, CWnd* parent)
    : CDialog(IDD_DEPARTMENTS, parent), m_list(list)
{
}

BOOL BCDepartmentsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_rows.SubclassDlgItem(IDC_DEPT_LIST, this);
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const BCDepartment* d = m_list.Get(i);
        if (!d->GetName() || !d->GetName()[0]) {
            m_changed = true; // Close drops it
            continue;
        }
        int row = m_rows.AddString(d->GetName());
        m_rows.SetItemData(row, DWORD_PTR(intptr_t(d->GetCode())));
    }
    return TRUE;
}

void BCDepartmentsDialog::EnableRowButtons(BOOL on)
{
    GetDlgItem(IDC_DEPT_REMOVE)->EnableWindow(on);
    GetDlgItem(IDC_DEPT_EDIT)->EnableWindow(on);
}

void BCDepartmentsDialog::OnSelChange() { EnableRowButtons(m_rows.GetCurSel() >= 0); }

void BCDepartmentsDialog::OnAdd()
{
    BCNewDepartmentDialog entry(nullptr, this);
    if (entry.DoModal() != IDOK || entry.GetName().IsEmpty())
        return;
    m_changed = true;
    int row = m_rows.AddString(entry.GetName());
    m_rows.SetItemData(row, 0);
}

void BCDepartmentsDialog::OnEdit()
{
    int row = m_rows.GetCurSel();
    if (row < 0)
        return;
    CString old;
    m_rows.GetText(row, old);
    BCNewDepartmentDialog entry(old, this);
    if (entry.DoModal() != IDOK || entry.GetName().IsEmpty() || entry.GetName() == old)
        return;
    m_changed = true;
    // A list box cannot change the text of a row, so the row is deleted and inserted again; its
    // code goes with the deleted row and has to be saved first.
    DWORD_PTR code = m_rows.GetItemData(row);
    m_rows.DeleteString(UINT(row));
    // Inserted in place: the row keeps its position and its code.
    m_rows.InsertString(row, entry.GetName());
    m_rows.SetItemData(row, code);
    m_rows.SetCurSel(row);
}

void BCDepartmentsDialog::OnRemove()
{
    int row = m_rows.GetCurSel();
    if (row < 0)
        return;
    if (MessageBoxFromStrings(IDS_REMOVE_DEPARTMENT, IDS_REMOVE_DEPARTMENT_CAPTION, MB_YESNO | MB_ICONQUESTION, this)
        != IDYES)
        return;
    m_changed = true;
    m_rows.DeleteString(UINT(row));
    // Deleting the selected row leaves no selection, and the list box sends no LBN_SELCHANGE for
    // it, so the buttons are disabled by hand.
    EnableRowButtons(FALSE);
}

// The list is rebuilt in row order. Without a change the result is IDCANCEL, so the caller sees
// the same answer as for a cancelled dialog.
void BCDepartmentsDialog::OnOK()
{
    if (!m_changed) {
        EndDialog(IDCANCEL);
        return;
    }
    m_list.Clear();
    for (int i = 0; i < m_rows.GetCount(); ++i) {
        CString name;
        m_rows.GetText(i, name);
        m_list.Add(int32_t(intptr_t(m_rows.GetItemData(i))), name);
    }
    EndDialog(IDOK);
}

BCNewDepartmentDialog::BCNewDepartmentDialog(const char* name, CWnd* parent)
    : CDialog(IDD_NEW_DEPARTMENT, parent), m_name(name)
{
}

BOOL BCNewDepartmentDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_DEPT_NAME, m_name);
    return TRUE;
}

void BCNewDepartmentDialog::OnOK()
{
    // The name is copied while the edit control still exists; callers read it through GetName
    // after DoModal has returned.
    GetDlgItemText(IDC_DEPT_NAME, m_name);
    CDialog::OnOK();
}
