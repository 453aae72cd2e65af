// The list editor: add, edit and delete the texts of a list in place (an
// application's servers, a parameter's choices); the last one stays.
#include "MessageBoxes.h"
#include "PrefsEditors.h"
#include "TextHelpers.h"

// Edits the caller's list directly, with a list box as its view, so closing the dialog in any way
// does not undo a change. Row n of the box stands for element n of the array, which is why each
// handler changes both at the same index. The array owns its strings: they are made by DupString
// and released with delete[]. Adding and editing open a nested BCServerEditDialog through
// RunNestedEditor and stop unless it ends with OK.
BEGIN_MESSAGE_MAP(BCServerListDialog, BCDialog)
    ON_LBN_SELCHANGE(IDC_SL_LIST, OnSelChange)
    ON_BN_CLICKED(IDC_SL_ADD, OnAdd)
    ON_BN_CLICKED(IDC_SL_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SL_EDIT, OnEdit)
END_MESSAGE_MAP()

BCServerListDialog::BCServerListDialog(BCContact* owner, BCPtrArray* list, UINT descriptionId, UINT editCaptionId,
                                       UINT editInstructionId, const char* caption, UINT editLabelId, CWnd* parent)
    : BCDialog(owner, IDD_SERVER_LIST, nullptr, nullptr, 0, parent), m_list(list), m_descriptionId(descriptionId),
      m_editCaptionId(editCaptionId), m_editInstructionId(editInstructionId), m_caption(caption ? caption : ""),
      m_editLabelId(editLabelId)
{
}

BOOL BCServerListDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetWindowText(m_caption);
    // Rows follow the array order, which holds only while the list box has no sorting style.
    for (int i = 0; i < m_list->GetCount(); ++i)
        SendDlgItemMessage(IDC_SL_LIST, LB_ADDSTRING, 0, LPARAM(static_cast<const char*>(m_list->GetAt(i))));
    SetDlgItemText(IDC_SL_DESCRIPTION, LoadResourceText(m_descriptionId).c_str());
    return TRUE;
}

// Asks a nested editor in the slot first and refuses the close while the slot does not allow it.
BOOL BCServerListDialog::CanClose() { return m_subDialog.RequestClose() ? TRUE : FALSE; }

void BCServerListDialog::OnSelChange()
{
    const bool selected = SendDlgItemMessage(IDC_SL_LIST, LB_GETCURSEL) != LB_ERR;
    GetDlgItem(IDC_SL_EDIT)->EnableWindow(selected);
    GetDlgItem(IDC_SL_DELETE)->EnableWindow(selected);
}

void BCServerListDialog::OnAdd()
{
    BCServerEditDialog editor(m_owner, m_editCaptionId, m_editInstructionId, "", 0, this);
    INT_PTR answer = IDCANCEL;
    if (!RunNestedEditor(*this, m_subDialog, editor, &answer) || answer != IDOK)
        return;
    const LRESULT row =
        SendDlgItemMessage(IDC_SL_LIST, LB_ADDSTRING, 0, LPARAM(static_cast<const char*>(editor.GetAddress())));
    // A negative row is a list box error; the array is then left alone so that the two stay in
    // step.
    if (row >= 0)
        m_list->Add(DupString(editor.GetAddress()));
}

void BCServerListDialog::OnEdit()
{
    const int row = int(SendDlgItemMessage(IDC_SL_LIST, LB_GETCURSEL));
    // With nothing selected LB_GETCURSEL gives LB_ERR, which is -1 and would be a bad array index.
    if (row == LB_ERR || row >= m_list->GetCount())
        return;
    BCServerEditDialog editor(m_owner, m_editCaptionId, m_editInstructionId,
                              static_cast<const char*>(m_list->GetAt(row)), m_editLabelId, this);
    INT_PTR answer = IDCANCEL;
    if (!RunNestedEditor(*this, m_subDialog, editor, &answer) || answer != IDOK)
        return;
    // The old string was passed to the editor, so it is released only after the editor has
    // finished.
    delete[] static_cast<char*>(m_list->GetAt(row));
    m_list->SetAt(row, DupString(editor.GetAddress()));
    // A list box cannot change a row's text, so the row is deleted and inserted again at the same
    // index. That loses the selection, which is then set anew.
    SendDlgItemMessage(IDC_SL_LIST, LB_DELETESTRING, row);
    SendDlgItemMessage(IDC_SL_LIST, LB_INSERTSTRING, row, LPARAM(static_cast<const char*>(editor.GetAddress())));
    SendDlgItemMessage(IDC_SL_LIST, LB_SETCURSEL, row);
}

void BCServerListDialog::OnDelete()
{
    if (m_list->GetCount() <= 1) {
        ShowMessageText("Cannot delete all entries.", "You must have at least one entry.", MB_ICONHAND, this);
        return;
    }
    const int row = int(SendDlgItemMessage(IDC_SL_LIST, LB_GETCURSEL));
    if (row == LB_ERR || row >= m_list->GetCount())
        return;
    SendDlgItemMessage(IDC_SL_LIST, LB_DELETESTRING, row);
    delete[] static_cast<char*>(m_list->RemoveAt(row));
    // Deleting by message sends no LBN_SELCHANGE, so the buttons are updated by hand; with the
    // selected row gone, both become disabled.
    OnSelChange();
}
