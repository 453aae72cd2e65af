// An external application's parameters: in edit mode their lists of
// choices and the default servers, in choose mode the values sent with a
// request.
#include "BCExternalApp.h"
#include "PrefsEditors.h"

// Serves two uses, told apart by m_parameters. When it is null the dialog edits the definition's
// lists of choices and servers; otherwise it picks one value for each parameter of a request. A
// row number is at once the index into the three id tables, the parameter definitions and the
// request's parameters. OnInitDialog fills the rows from the definition and then lays the
// request's values over them, and OnOK writes them back.
BEGIN_MESSAGE_MAP(BCExternalParamsDialog, BCDialog)
    ON_BN_CLICKED(IDC_XP_EDIT_1, OnEdit1)
    ON_BN_CLICKED(IDC_XP_EDIT_2, OnEdit2)
    ON_BN_CLICKED(IDC_XP_EDIT_3, OnEdit3)
    ON_BN_CLICKED(IDC_XP_SERVERS, OnServers)
END_MESSAGE_MAP()

namespace {
const int kCombos[3] = {IDC_XP_COMBO_1, IDC_XP_COMBO_2, IDC_XP_COMBO_3};
const int kGroups[3] = {IDC_XP_GROUP_1, IDC_XP_GROUP_2, IDC_XP_GROUP_3};
const int kEdits[3] = {IDC_XP_EDIT_1, IDC_XP_EDIT_2, IDC_XP_EDIT_3};
} // namespace

// The null parameters select edit mode, in which OK itself stores nothing.
BCExternalParamsDialog::BCExternalParamsDialog(BCContact* owner, BCExternalApp* definition, CWnd* parent)
    : BCDialog(owner, IDD_EXTERNAL_PARAMS, nullptr, nullptr, 0, parent), m_definition(definition),
      m_parameters(nullptr), m_editable(true)
{
}

BCExternalParamsDialog::BCExternalParamsDialog(BCContact* owner, BCExternalApp* definition, BCPtrArray* parameters,
                                               bool editable, CWnd* parent)
    : BCDialog(owner, IDD_EXTERNAL_PARAMS, nullptr, nullptr, 0, parent), m_definition(definition),
      m_parameters(parameters), m_editable(editable)
{
}

int BCExternalParamsDialog::RowCount() const
{
    const int count = m_definition->m_paramDefs.GetCount();
    // The dialog has three rows, so five definitions show three and one definition shows one.
    return count < 3 ? count : 3;
}

void BCExternalParamsDialog::FillRow(int row)
{
    BCExternalParamDef* def = m_definition->GetParamDef(row);
    const HWND combo = ::GetDlgItem(m_hWnd, kCombos[row]);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Without a definition the list stays emptied and the group keeps its caption.
    if (!def)
        return;
    for (int i = 0; i < def->m_values.GetCount(); ++i)
        ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(static_cast<const char*>(def->m_values.GetAt(i))));
    SetDlgItemText(kGroups[row], def->m_name ? def->m_name : "");
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

BOOL BCExternalParamsDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    const int rows = RowCount();
    for (int row = 0; row < 3; ++row) {
        // With no definitions at all, row 0 remains visible but unfilled.
        if (row < rows) {
            FillRow(row);
            continue;
        }
        // Rows beyond the definitions are hidden (the first stays).
        if (row > 0)
            for (int id : {kCombos[row], kGroups[row], kEdits[row]})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // Edit mode is complete here; everything below is for choosing values.
    if (!m_parameters)
        return TRUE;
    for (int row = 0; row < rows; ++row) {
        auto* parameter = static_cast<BCExternalParam*>(m_parameters->GetAt(row));
        const HWND combo = ::GetDlgItem(m_hWnd, kCombos[row]);
        // A parameter without a value keeps the first choice, which FillRow has selected.
        if (parameter && parameter->m_value) {
            // An entry equal to the value or starting with it, else the text.
            LRESULT found = ::SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(parameter->m_value));
            // The exact search has to come first: with the entries "Game 10" and "Game 1", a
            // search by beginning alone would take "Game 10" for the value "Game 1".
            if (found == CB_ERR)
                found = ::SendMessageA(combo, CB_FINDSTRING, WPARAM(-1), LPARAM(parameter->m_value));
            if (found != CB_ERR)
                ::SendMessageA(combo, CB_SETCURSEL, WPARAM(found), 0);
            else
                ::SetWindowTextA(combo, parameter->m_value);
        }
        BCExternalParamDef* def = m_definition->GetParamDef(row);
        // A list is locked only when both hold: the dialog was opened as not editable and the
        // definition forbids the other side to change this parameter.
        if (!m_editable && def && def->m_canOtherChange == 0)
            ::EnableWindow(combo, FALSE);
    }
    // Choices and servers belong to the definition, so their buttons are out of use while values
    // are being chosen.
    for (int id : kEdits)
        GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(IDC_XP_SERVERS)->ShowWindow(SW_HIDE);
    return TRUE;
}

// A nested list editor that is still open is asked first, and its refusal keeps this dialog open.
BOOL BCExternalParamsDialog::CanClose() { return m_subDialog.RequestClose() ? TRUE : FALSE; }

void BCExternalParamsDialog::OnOK()
{
    // In edit mode there is no request to fill, so OK just closes.
    if (m_parameters)
        for (int row = 0; row < RowCount(); ++row) {
            auto* parameter = static_cast<BCExternalParam*>(m_parameters->GetAt(row));
            if (!parameter)
                continue;
            CString text;
            // Reads the text shown rather than the selected index, so a value that matched no
            // entry and was set as text is kept.
            GetDlgItemText(kCombos[row], text);
            parameter->SetValue(text);
        }
    EndDialog(IDOK);
}

void BCExternalParamsDialog::EditRow(int row)
{
    BCExternalParamDef* def = m_definition->GetParamDef(row);
    if (!def)
        return;
    CString caption;
    caption.Format("Param List For %s", def->m_name ? def->m_name : "");
    // The editor works on the definition's own list of values, the one FillRow reads.
    BCServerListDialog editor(m_owner, &def->m_values, IDS_PARAMETER_LIST_NOTE, IDS_NEW_PARAMETER, IDS_ENTER_PARAMETER,
                              caption, IDS_PARAMETER_LABEL, this);
    // Refilled only when the editor reports success. The refill selects the first choice again.
    if (RunNestedEditor(*this, m_subDialog, editor, nullptr))
        FillRow(row);
}

void BCExternalParamsDialog::OnServers()
{
    CString caption;
    // Unlike a parameter, an application without a name is captioned "Unknown".
    caption.Format("Servers List For %s", m_definition->m_name ? m_definition->m_name : "Unknown");
    BCServerListDialog editor(m_owner, &m_definition->m_servers, IDS_EXTERNAL_SERVERS_NOTE, IDS_NEW_EXTERNAL_SERVER,
                              IDS_ENTER_EXTERNAL_SERVER, caption, 0, this);
    RunNestedEditor(*this, m_subDialog, editor, nullptr);
}
