// The company's details that the server hands to new users' records.
#pragma once
#include "Framework.h"

class BCCompanyDetailsDialog : public CDialog {
public:
    explicit BCCompanyDetailsDialog(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChanged() { m_changed = true; }

    CComboBox m_country;
    bool m_changed = false;
};
