// Asks for a name that must be a valid file name.
#pragma once
#include "BCDialog.h"

class BCNameDialog : public BCDialog {
public:
    BCNameDialog(const char* name, const char* title, const char* prompt, CWnd* parent);

    const CString& GetName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_name, m_title, m_prompt;
};
