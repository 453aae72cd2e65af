// The user search: up to ten criterion rows joined by "Or" and "And", the
// request, and the results dialog it opens with the first user found.
// Run modally by the ignore list to pick users to ignore.
#pragma once
#include "BCDialog.h"
#include <cstdint>
#include <memory>
#include <vector>

class BCSearchResultsDialog;
class BCSearchTypePane;
struct BCSearchCriterion;

class BCSearchDialog : public BCDialog {
public:
    // ignoreTarget: in the ignore-list mode, the window that takes the
    // chosen users (the security options).
    BCSearchDialog(CWnd* parent, HWND ignoreTarget = nullptr);
    ~BCSearchDialog() override;

    BOOL OnInitDialog() override;
    BOOL CanClose() override;

    int GetRowCount() const { return int(m_panes.size()); }
    BCSearchTypePane* GetRow(int index) const { return m_panes[size_t(index)]; }
    BCSearchResultsDialog* GetResults() const { return m_results; }
    bool IsSearching() const { return m_searching; }

    static constexpr int MAX_ROWS = 10;

protected:
    DECLARE_MESSAGE_MAP()
    void OnMore();
    void OnLess();
    void OnClearAll();
    void OnSearchNow();
    void OnStopSearch();
    LRESULT OnUserFound(WPARAM, LPARAM user);
    LRESULT OnSearchEnded(WPARAM code, LPARAM);
    LRESULT OnResultsLeft(WPARAM how, LPARAM);

    void AddRow(BCSearchCriterion* criterion);
    void RemoveLastRow();
    // Moves the buttons and resizes the dialog by one row.
    void ShiftButtons(int dy);
    void EnableInputs();
    void Animate(BOOL on);
    void ShowResults(BCContact* first);

    std::vector<std::unique_ptr<BCSearchCriterion>> m_criteria;
    std::vector<BCSearchTypePane*> m_panes;
    bool m_resultsShown = false;
    bool m_searching = false;
    BCSearchResultsDialog* m_results = nullptr;
    HWND m_ignoreTarget;
    int m_rowHeight = 0;
};
