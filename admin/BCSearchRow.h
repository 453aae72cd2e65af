// One criterion of the "Define Search Criteria" dialog: its joiner, field,
// operator and value, shown in a child row and read back on OK.
#pragma once
#include "BCSearchCriteria.h"
#include "Framework.h"
#include <vector>

class BCSearchRow : public CDialog {
public:
    // The row of criterion index of the list, which stays the caller's.
    BCSearchRow(std::vector<BCSearchCriteria>& criteria, size_t index, CWnd* parent);

    BOOL OnInitDialog() override;
    // Stores the row's values in its criterion; false (after a box) when a value is refused.
    bool ReadCriterion();
    // Field 0 with no value, as a new criterion.
    void Reset();
    void OnOK() override {}
    void OnCancel() override {}

protected:
    DECLARE_MESSAGE_MAP()
    void OnFieldChange();
    // Shows the value control of the field's kind; refills the operators
    // and choices when the kind is not the one shown.
    void ShowValueControls(uint16_t field);
    BCSearchCriteria& Criterion() { return m_criteria[m_index]; }

    std::vector<BCSearchCriteria>& m_criteria;
    size_t m_index;
    int m_shownKind = -1;
    CComboBox m_joiner, m_field, m_operator, m_choice;
    CEdit m_value;
};
