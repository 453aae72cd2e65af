// A criterion row: the field table in its combo, the operators each kind
// allows and the checks of the value.
#include "BCSearchTypePane.h"

#include "BCOwner.h"
#include "CoreState.h"
#include "CountryCombo.h"
#include "MessageBoxes.h"
#include "SearchDialogIds.h"
#include "StringUtil.h"
#include "TextHelpers.h"
#include "UserFields.h"
#include "Validation.h"

// Edits one search criterion in a row of controls. OnInitDialog() loads the criterion,
// SwitchKind() fits the operators and the value control to the field's kind, and StoreCriterion()
// writes the controls back after checking them. m_kind remembers which kind the controls are built
// for, so they are rebuilt only when it changes. The pane works directly on the caller's
// criterion, which must outlive it.
BEGIN_MESSAGE_MAP(BCSearchTypePane, CDialog)
    ON_CBN_SELCHANGE(IDC_ROW_FIELD, OnFieldChange)
END_MESSAGE_MAP()

namespace {

// The index is the operator value kept as item data and in the criterion, so the order must agree
// with the SEARCH_ constants.
const char* const OPERATOR_NAMES[] = {"Contains", "Doesn't Contain", "Is", "Isn't", "Begins with", "Ends with"};

bool IsListKind(int32_t kind) { return kind == USER_FIELD_COUNTRY || kind == USER_FIELD_DEPARTMENT; }

void AddItem(HWND combo, const char* text, LPARAM data)
{
    // The data goes to the index the combo returns, which holds even if the combo sorts its items.
    // A negative result means the string was not added.
    LRESULT item = ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text));
    if (item >= 0)
        ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(item), data);
}

int FindData(HWND combo, LPARAM data)
{
    LRESULT count = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (::SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == data)
            return int(i);
    return -1;
}

} // namespace

BCSearchTypePane::BCSearchTypePane(BCSearchCriterion* criterion, int firstRow, CWnd* parent)
    : CDialog(IDD_SEARCH_ROW, parent), m_firstRow(firstRow), m_criterion(criterion)
{
}

BOOL BCSearchTypePane::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_ROW_LABEL)->ShowWindow(m_firstRow ? SW_SHOW : SW_HIDE);
    HWND connector = ::GetDlgItem(m_hWnd, IDC_ROW_CONNECTOR);
    ::ShowWindow(connector, m_firstRow ? SW_HIDE : SW_SHOW);
    // The positions matter: the selection below and StoreCriterion() both take index 1 for And.
    AddItem(connector, "Or", SEARCH_OR);
    AddItem(connector, "And", SEARCH_AND);
    ::SendMessageA(connector, CB_SETCURSEL, m_criterion->connector == SEARCH_AND ? 1 : 0, 0);
    HWND fields = ::GetDlgItem(m_hWnd, IDC_ROW_FIELD);
    // The item data is the index in UserFieldTable, which SelectedField() hands back.
    for (int i = 0; i < USER_FIELD_COUNT; ++i)
        AddItem(fields, UserFieldTable[i].label, i);

    SwitchKind(m_criterion->fieldKind);
    ::SendMessageA(fields, CB_SETCURSEL, WPARAM(m_criterion->fieldIndex), 0);
    // The second call is needed because SwitchKind() takes the text limit from the selected field,
    // and the first ran before one was selected. As the kind is now unchanged, it only renews that
    // limit.
    SwitchKind(m_criterion->fieldKind);
    // The operator can be looked up only now that SwitchKind() has filled the combo. One the kind
    // doesn't offer falls back to the first item.
    int op = FindData(::GetDlgItem(m_hWnd, IDC_ROW_OPERATOR), m_criterion->op);
    SendDlgItemMessage(IDC_ROW_OPERATOR, CB_SETCURSEL, WPARAM(op < 0 ? 0 : op), 0);

    HWND choice = ::GetDlgItem(m_hWnd, IDC_ROW_CHOICE);
    if (m_criterion->fieldKind == USER_FIELD_COUNTRY) {
        ::SendMessageA(choice, CB_SETCURSEL, WPARAM(SelectComboByData(choice, m_criterion->code)), 0);
    } else if (m_criterion->fieldKind == USER_FIELD_DEPARTMENT) {
        int item = FindData(choice, m_criterion->code);
        ::SendMessageA(choice, CB_SETCURSEL, WPARAM(item < 0 ? 0 : item), 0);
    } else {
        SetDlgItemText(IDC_ROW_VALUE, m_criterion->text ? m_criterion->text : "");
    }
    return TRUE;
}

int BCSearchTypePane::SelectedField() const
{
    LRESULT item = SendDlgItemMessage(IDC_ROW_FIELD, CB_GETCURSEL, 0, 0);
    // No selection counts as field 0.
    return item == CB_ERR ? 0 : int(SendDlgItemMessage(IDC_ROW_FIELD, CB_GETITEMDATA, WPARAM(item), 0));
}

void BCSearchTypePane::SwitchKind(int32_t kind)
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_ROW_VALUE);
    HWND choice = ::GetDlgItem(m_hWnd, IDC_ROW_CHOICE);
    HWND operators = ::GetDlgItem(m_hWnd, IDC_ROW_OPERATOR);
    if (!IsListKind(kind)) {
        // Going from one text field to another keeps the operator list and the chosen operator; a
        // change of kind rebuilds the list and selects its first item.
        if (kind != m_kind) {
            ::ShowWindow(choice, SW_HIDE);
            ::ShowWindow(edit, SW_SHOW);
            ::SendMessageA(operators, CB_RESETCONTENT, 0, 0);
            if (kind == USER_FIELD_TEXT) {
                for (int op = 0; op < 6; ++op)
                    AddItem(operators, OPERATOR_NAMES[op], op);
            } else {
                AddItem(operators, OPERATOR_NAMES[SEARCH_IS], SEARCH_IS);
            }
            ::SendMessageA(operators, CB_SETCURSEL, 0, 0);
            ::SetFocus(edit);
        }
        // Done even when the kind is unchanged, since two fields of one kind can have different
        // limits.
        const BCUserField* field = GetUserField(SelectedField());
        ::SendMessageA(edit, EM_LIMITTEXT, field ? field->limit : 0, 0);
    } else if (kind != m_kind) {
        ::ShowWindow(edit, SW_HIDE);
        ::ShowWindow(choice, SW_SHOW);
        ::SendMessageA(operators, CB_RESETCONTENT, 0, 0);
        // A country or department can only be matched exactly, so "Is" is the sole operator.
        AddItem(operators, OPERATOR_NAMES[SEARCH_IS], SEARCH_IS);
        ::SendMessageA(operators, CB_SETCURSEL, 0, 0);
        ::SendMessageA(choice, CB_RESETCONTENT, 0, 0);
        if (kind == USER_FIELD_COUNTRY) {
            FillCountryCombo(choice);
        } else if (g_owner) {
            const BCDepartmentList& departments = g_owner->m_preferences.m_departmentInfo.m_departments;
            for (int i = 0; i < departments.GetCount(); ++i)
                AddItem(choice, departments.At(i)->name ? departments.At(i)->name : "", departments.At(i)->code);
        }
        ::SendMessageA(choice, CB_SETCURSEL, 0, 0);
        ::SetFocus(choice);
    }
    m_kind = kind;
}

void BCSearchTypePane::OnFieldChange()
{
    // Runs on the user's choice only: CB_SETCURSEL sends no CBN_SELCHANGE, which is why
    // OnInitDialog() and Reset() call SwitchKind() themselves.
    const BCUserField* field = GetUserField(SelectedField());
    if (field)
        SwitchKind(field->kind);
}

// The criterion is written only after the last check that can fail, so a refused value leaves the
// earlier criterion whole.
bool BCSearchTypePane::StoreCriterion()
{
    int index = SelectedField();
    const BCUserField* field = GetUserField(index);
    if (!field)
        return false;
    if (IsListKind(field->kind)) {
        LRESULT item = SendDlgItemMessage(IDC_ROW_CHOICE, CB_GETCURSEL, 0, 0);
        m_criterion->code =
            int16_t(item == CB_ERR ? 0 : SendDlgItemMessage(IDC_ROW_CHOICE, CB_GETITEMDATA, WPARAM(item), 0));
    } else {
        CString value;
        GetDlgItemText(IDC_ROW_VALUE, value);
        if (value.IsEmpty()) {
            ShowMessageText("The Search field is empty. Please enter requested search details.", "Invalid Search",
                            MB_OK | MB_ICONHAND, this);
            return false;
        }
        // A number passes two checks, its range here and then the length check shared with text.
        if (field->kind == USER_FIELD_NUMBER
            && !ValidateIntegerField(value, field->label, field->minimum, field->maximum, this))
            return false;
        if (!ValidateTextBuffer(value, field->label, field->limit, 0, this))
            return false;
        ReplaceString(&m_criterion->text, DupString(value));
    }
    LRESULT connector = SendDlgItemMessage(IDC_ROW_CONNECTOR, CB_GETCURSEL, 0, 0);
    m_criterion->connector = uint8_t(connector == 1 ? SEARCH_AND : SEARCH_OR);
    m_criterion->fieldIndex = int16_t(index);
    LRESULT op = SendDlgItemMessage(IDC_ROW_OPERATOR, CB_GETCURSEL, 0, 0);
    // The item data is read because positions differ by kind: item 0 is "Contains" in a text row
    // but "Is" in a number row.
    m_criterion->op = uint8_t(op == CB_ERR ? SEARCH_IS : SendDlgItemMessage(IDC_ROW_OPERATOR, CB_GETITEMDATA, op, 0));
    m_criterion->fieldKind = field->kind;
    return true;
}

// The criterion's connector and operator are left as they were until the next StoreCriterion().
void BCSearchTypePane::Reset()
{
    m_criterion->fieldKind = UserFieldTable[0].kind;
    ReplaceString(&m_criterion->text, nullptr);
    m_criterion->fieldIndex = 0;
    m_criterion->code = 0;
    SetDlgItemText(IDC_ROW_VALUE, "");
    // The field is selected before SwitchKind() so that the text limit is that of field 0.
    SendDlgItemMessage(IDC_ROW_FIELD, CB_SETCURSEL, 0, 0);
    SwitchKind(UserFieldTable[0].kind);
}

void BCSearchTypePane::OnOK()
{
    // Posts the command of the search button instead of calling the base class, which would end
    // this child pane as if it were a dialog of its own.
    if (CWnd* holder = GetParent())
        holder->PostMessage(WM_COMMAND, IDC_SEARCH_NOW);
}

void BCSearchTypePane::OnCancel()
{
    if (CWnd* holder = GetParent())
        holder->PostMessage(WM_CLOSE);
}
