// The owner's away or do-not-disturb message, confirmed or changed when he
// switches to that status; DND also asks whether urgent messages get
// through for the rest of the run.
#pragma once
#include "BCDialog.h"

class BCAwayMessageDialog : public BCDialog {
public:
    // kind 2019 away, 2025 DND.
    BCAwayMessageDialog(BCContact* owner, int32_t kind, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    // Refused while the warning box runs; the close follows it.
    BOOL CanClose() override;
    void OnOK() override;
    LRESULT OnShowWarning(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    bool IsBusyKind() const;

    int32_t m_kind;
};
