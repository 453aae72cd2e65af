// The Logging page: whether and how the server logs, when it begins a new
// log file, and the end of the current log.
#pragma once
#include "AdminDialogs.h"

class BCLoggingPage : public BCAdminPage {
public:
    explicit BCLoggingPage(CWnd* parent);
    BOOL OnInitDialog() override;
    int Validate() override;
    int Apply() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnEnableClicked();
    void OnAutoOpenClicked();
    void OnToFileClicked();
    void OnPeriodClicked();
    void OnMarkChanged();
    void OnSizeSpin(NMHDR* header, LRESULT* result);
    void OnBrowse();
    void OnRefresh();
    void MarkChanged();
    void ApplyEnablingRules();
    bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }

    CString m_size, m_fileName, m_directory;
    bool m_changed = false;
    bool m_initialising = false;
};
