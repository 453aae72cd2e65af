// "Delete %s ?": the question before a user or a folder is deleted, with an
// optional check box; modal it ends with 1 or 0, modeless it hands the
// answer to the core.
#pragma once
#include "BCDialog.h"

struct BCConfirmDeleteRequest {
    BCContact* user;
    const char* title;
    const char* message;  // formatted with the user's name given twice
    const char* checkBox; // null without a box
    int windowKind;
    int checkBoxMode; // 0 no box, 1 ticked, other unticked
    CWnd* parent;
};

class BCConfirmDeleteDialog : public BCDialog {
public:
    explicit BCConfirmDeleteDialog(const BCConfirmDeleteRequest& request);

    // 1 when the box is ticked or there is no box.
    int GetConfirmation() const { return m_confirmed; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClose();
    DECLARE_MESSAGE_MAP()

    BCConfirmDeleteRequest m_request;
    CString m_title, m_message, m_checkBox;
    int m_confirmed = 1;
};
