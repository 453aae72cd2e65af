// "Define Search Criteria": one row per criterion, stacked from the top,
// with More, Less and Clear All; the rows read their values back on OK.
#pragma once
#include "BCSearchCriteria.h"
#include "BCSearchRow.h"
#include "Framework.h"
#include <memory>
#include <vector>

class BCSearchCriteriaDialog : public CDialog {
public:
    static constexpr int kMaxRows = 10;
    // Works on the caller's criteria directly.
    BCSearchCriteriaDialog(std::vector<BCSearchCriteria>& criteria, CWnd* parent);
    ~BCSearchCriteriaDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    int GetRowCount() const { return int(m_rows.size()); }
    BCSearchRow* GetRow(int i) const { return m_rows[size_t(i)].get(); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnMore();
    void OnLess();
    void OnClearAll();
    void AddRow();
    void RemoveLastRow();
    // Moves the buttons and the dialog's bottom by dy.
    void Grow(int dy);
    void UpdateButtons();

    std::vector<BCSearchCriteria>& m_criteria;
    std::vector<std::unique_ptr<BCSearchRow>> m_rows;
    int m_rowHeight = 0;
};
