// Told when the owner asks for an external application that is not
// installed: its name and a way to its product home page.
#pragma once
#include "BCDialog.h"

class BCExternalApp;

class BCNoExternalDialog : public BCDialog {
public:
    BCNoExternalDialog(BCContact* user, const BCExternalApp* application, int32_t windowKind, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnHomePage();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

    CString m_name, m_homePage;
    int32_t m_windowKind;
};
