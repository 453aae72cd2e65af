// One criterion row of the user search: connector, field, operator and the
// value as text or as a choice from the countries or departments.
#pragma once
#include "Framework.h"
#include <cstdint>

struct BCSearchCriterion;

class BCSearchTypePane : public CDialog {
public:
    BCSearchTypePane(BCSearchCriterion* criterion, int firstRow, CWnd* parent);

    BOOL OnInitDialog() override;
    // Copies the controls into the criterion; false (with its box shown)
    // when the value is refused.
    bool StoreCriterion();
    // Back to field 0 with an empty value.
    void Reset();
    // The operators and the value control of a field kind.
    void SwitchKind(int32_t kind);

    BCSearchCriterion* GetCriterion() const { return m_criterion; }
    int32_t GetKind() const { return m_kind; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnFieldChange();
    // Enter and Esc belong to the search dialog.
    void OnOK() override;
    void OnCancel() override;
    int SelectedField() const;

    int m_firstRow;
    BCSearchCriterion* m_criterion;
    int32_t m_kind = -1;
};
