// Showing a criterion in its row and reading it back.
#include "BCSearchRow.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"

// Loads one criterion into a child row's controls and writes it back when the dialog asks. The
// kind of the chosen field decides whether the edit or the choice list is visible and which
// operators are offered. ShowValueControls does that switch for the first display, a field change
// and a reset. ReadCriterion relies on its result, since it takes the operator and the choice from
// the item data set there.
BEGIN_MESSAGE_MAP(BCSearchRow, CDialog)
    ON_CBN_SELCHANGE(IDC_ROW_FIELD, OnFieldChange)
END_MESSAGE_MAP()

BCSearchRow::BCSearchRow(std::vector<BCSearchCriteria>& criteria, size_t index, CWnd* parent)
    : CDialog(IDD_SEARCH_ROW, parent), m_criteria(criteria), m_index(index)
{
}

BOOL BCSearchRow::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_joiner.SubclassDlgItem(IDC_ROW_JOINER, this);
    m_field.SubclassDlgItem(IDC_ROW_FIELD, this);
    m_operator.SubclassDlgItem(IDC_ROW_OPERATOR, this);
    m_choice.SubclassDlgItem(IDC_ROW_CHOICE, this);
    m_value.SubclassDlgItem(IDC_ROW_VALUE, this);
    m_joiner.AddString("Or");
    m_joiner.AddString("And");
    // ReadCriterion uses the list position as the index into g_searchFields, so the captions must
    // stay in table order.
    for (const BCSearchField& f : g_searchFields)
        m_field.AddString(f.caption);
    // The first row has the label where the others have their joiner.
    GetDlgItem(IDC_ROW_LABEL)->ShowWindow(m_index == 0 ? SW_SHOW : SW_HIDE);
    m_joiner.ShowWindow(m_index == 0 ? SW_HIDE : SW_SHOW);

    const BCSearchCriteria& c = Criterion();
    // A field number outside the table is shown as field 0.
    const uint16_t field = c.field < BC_SEARCH_FIELD_COUNT ? c.field : 0;
    m_joiner.SetCurSel(c.joiner ? 1 : 0);
    m_field.SetCurSel(field);
    // Must run before the selections below, because it fills the operator and choice lists they
    // search.
    ShowValueControls(field);
    // Matched by code, not by position: a number field has "Is" alone, at position 0 with code 2.
    // A code not in the list leaves the first operator selected.
    for (int i = 0; i < m_operator.GetCount(); ++i)
        if (m_operator.GetItemData(i) == c.op)
            m_operator.SetCurSel(i);
    switch (g_searchFields[field].kind) {
    case BC_FIELD_COUNTRY:
        m_choice.SetCurSel(SelectCountry(m_choice, c.number));
        break;
    case BC_FIELD_DEPARTMENT: {
        // A department code that is no longer in the list falls back to the first entry.
        int row = 0;
        for (int i = 0; i < m_choice.GetCount(); ++i)
            if (int32_t(m_choice.GetItemData(i)) == c.number) {
                row = i;
                break;
            }
        m_choice.SetCurSel(row);
        break;
    }
    default:
        m_value.SetWindowText(c.hasText ? c.text.c_str() : "");
        break;
    }
    return TRUE;
}

void BCSearchRow::ShowValueControls(uint16_t field)
{
    const BCSearchField& f = g_searchFields[field];
    const bool typed = f.kind == BC_FIELD_TEXT || f.kind == BC_FIELD_NUMBER;
    // Set ahead of the early return, as two fields of the same kind can differ in length. A limit
    // of 0 makes the edit control use its own maximum.
    m_value.SendMessage(EM_LIMITTEXT, WPARAM(f.length));
    // Going from one text field to another keeps the operator already picked. The initial -1
    // matches no kind, so the first call fills the lists.
    if (int(f.kind) == m_shownKind)
        return;
    m_shownKind = int(f.kind);
    m_operator.ResetContent();
    for (uint8_t code = 0; code < 6; ++code) {
        if (f.kind != BC_FIELD_TEXT && code != 2)
            continue; // "Is" alone for numbers, countries and departments
        // AddString returns where the entry landed, so the code is attached to the right one even
        // if the list sorts.
        const int row = m_operator.AddString(g_searchOperatorNames[code]);
        m_operator.SetItemData(row, code);
    }
    m_operator.SetCurSel(0);
    m_choice.ResetContent();
    if (f.kind == BC_FIELD_COUNTRY)
        FillCountryCombo(m_choice);
    if (f.kind == BC_FIELD_DEPARTMENT) {
        const auto& departments = Admin().serverSettings.departments;
        for (int i = 0; i < departments.GetCount(); ++i) {
            const int row = m_choice.AddString(departments.Get(i)->GetName());
            // Widened through uint32_t so the upper half stays zero on 64 bits; a code of -1 is
            // held as 0xFFFFFFFF and ReadCriterion's cast to int32_t gives -1 again.
            m_choice.SetItemData(row, DWORD_PTR(uint32_t(departments.Get(i)->GetCode())));
        }
    }
    m_choice.SetCurSel(0);
    m_value.ShowWindow(typed ? SW_SHOW : SW_HIDE);
    m_choice.ShowWindow(typed ? SW_HIDE : SW_SHOW);
    if (typed)
        m_value.SetFocus();
    else
        m_choice.SetFocus();
}

void BCSearchRow::OnFieldChange()
{
    const int field = m_field.GetCurSel();
    if (field >= 0 && field < BC_SEARCH_FIELD_COUNT)
        ShowValueControls(uint16_t(field));
}

void BCSearchRow::Reset()
{
    BCSearchCriteria& c = Criterion();
    // Replaces the whole criterion, so its text, number and joiner return to their defaults as
    // well.
    c = BCSearchCriteria();
    m_value.SetWindowText("");
    m_field.SetCurSel(0);
    ShowValueControls(0);
}

bool BCSearchRow::ReadCriterion()
{
    int field = m_field.GetCurSel();
    if (field < 0 || field >= BC_SEARCH_FIELD_COUNT)
        field = 0;
    const BCSearchField& f = g_searchFields[field];
    BCSearchCriteria& c = Criterion();
    if (f.kind == BC_FIELD_TEXT || f.kind == BC_FIELD_NUMBER) {
        CString value;
        m_value.GetWindowText(value);
        // Both refusals return before anything is assigned, so a refused row leaves its criterion
        // as it was.
        if (value.IsEmpty()) {
            MessageBoxFromStrings(IDS_SEARCH_EMPTY, IDS_INVALID_SEARCH, MB_OK | MB_ICONSTOP, this);
            return false;
        }
        if (f.kind == BC_FIELD_NUMBER && !CheckFieldNumber(value, f.caption, f.low, f.high, this))
            return false;
        c.text = static_cast<const char*>(value);
        c.hasText = true;
    } else {
        const int row = m_choice.GetCurSel();
        // An empty choice list has no selection and gives the code 0.
        c.number = row < 0 ? 0 : int32_t(m_choice.GetItemData(row));
    }
    c.joiner = uint8_t(m_joiner.GetCurSel() == 1 ? 1 : 0);
    c.field = uint16_t(field);
    const int op = m_operator.GetCurSel();
    c.op = op < 0 ? 2 : uint8_t(m_operator.GetItemData(op));
    c.kind = f.kind;
    return true;
}
