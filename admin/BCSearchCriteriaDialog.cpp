// The rows of the criteria dialog, and the dialog growing with them.
#include "BCSearchCriteriaDialog.h"
#include "KestrimIds.h"

// Keeps the dialog's rows and the caller's criteria in step, so that row i edits criterion i. More
// appends a criterion and then its row, and Less drops both from the end. Each such change shifts
// the buttons and the bottom edge by one row height plus the gap. OK has the rows write their
// values into the criteria.
BEGIN_MESSAGE_MAP(BCSearchCriteriaDialog, CDialog)
    ON_BN_CLICKED(IDC_CRIT_MORE, OnMore)
    ON_BN_CLICKED(IDC_CRIT_LESS, OnLess)
    ON_BN_CLICKED(IDC_CRIT_CLEAR, OnClearAll)
END_MESSAGE_MAP()

namespace {
constexpr int kGap = 3;
constexpr int kButtons[] = {IDC_CRIT_MORE, IDC_CRIT_LESS, IDC_CRIT_CLEAR, IDOK};
} // namespace

BCSearchCriteriaDialog::BCSearchCriteriaDialog(std::vector<BCSearchCriteria>& criteria, CWnd* parent)
    : CDialog(IDD_SEARCH_CRITERIA, parent), m_criteria(criteria)
{
}

BCSearchCriteriaDialog::~BCSearchCriteriaDialog() = default;

BOOL BCSearchCriteriaDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_criteria.empty())
        m_criteria.emplace_back();
    // Criteria past kMaxRows get no row.
    while (m_rows.size() < m_criteria.size() && int(m_rows.size()) < kMaxRows)
        AddRow();
    UpdateButtons();
    return TRUE;
}

void BCSearchCriteriaDialog::Grow(int dy)
{
    for (int id : kButtons) {
        CWnd* button = GetDlgItem(id);
        CRect r;
        button->GetWindowRect(&r);
        ScreenToClient(&r);
        // SetWindowPos places a child in client coordinates, hence the conversion from the screen
        // rectangle. A negative dy moves the buttons up.
        button->SetWindowPos(nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect w;
    GetWindowRect(&w);
    SetWindowPos(nullptr, 0, 0, w.Width(), w.Height() + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BCSearchCriteriaDialog::AddRow()
{
    const size_t index = m_rows.size();
    // The row gets the vector and an index, not a pointer to its element, because a later
    // emplace_back may move the elements.
    auto row = std::make_unique<BCSearchRow>(m_criteria, index, this);
    if (!row->Create(IDD_SEARCH_ROW, this))
        return;
    CRect r, client;
    row->GetWindowRect(&r);
    GetClientRect(&client);
    // Kept for RemoveLastRow, which has to shrink the dialog by the amount added here.
    m_rowHeight = r.Height();
    // With a row height of 24, row 2 starts at (24 + 3) * 2 + 3 = 57.
    row->SetWindowPos(nullptr, 0, (m_rowHeight + kGap) * int(index) + kGap, client.Width(), m_rowHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE);
    // Tab order: the new row before the buttons.
    row->SetWindowPos(index ? m_rows.back().get() : &CWnd::wndTop, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    row->ShowWindow(SW_SHOW);
    m_rows.push_back(std::move(row));
    Grow(m_rowHeight + kGap);
}

void BCSearchCriteriaDialog::RemoveLastRow()
{
    if (m_rows.size() <= 1)
        return;
    m_rows.back()->DestroyWindow();
    m_rows.pop_back();
    m_criteria.pop_back();
    Grow(-(m_rowHeight + kGap));
}

void BCSearchCriteriaDialog::UpdateButtons()
{
    GetDlgItem(IDC_CRIT_MORE)->EnableWindow(m_rows.size() < size_t(kMaxRows));
    GetDlgItem(IDC_CRIT_LESS)->EnableWindow(m_rows.size() > 1);
}

void BCSearchCriteriaDialog::OnMore()
{
    if (m_rows.size() >= size_t(kMaxRows))
        return;
    // Drops criteria that have no row, so the one appended next lands at the index AddRow takes
    // from m_rows.size().
    m_criteria.resize(m_rows.size());
    m_criteria.emplace_back();
    AddRow();
    UpdateButtons();
}

void BCSearchCriteriaDialog::OnLess()
{
    RemoveLastRow();
    UpdateButtons();
}

void BCSearchCriteriaDialog::OnClearAll()
{
    while (m_rows.size() > 1)
        RemoveLastRow();
    if (!m_rows.empty())
        m_rows.front()->Reset();
    UpdateButtons();
}

void BCSearchCriteriaDialog::OnOK()
{
    // Stops at the first row that refuses its value and leaves the dialog open; the rows above it
    // have stored theirs by then.
    for (auto& row : m_rows)
        if (!row->ReadCriterion())
            return;
    EndDialog(IDOK);
}
