// The address book's right pane: the user details form (template 1597)
// as a child that fills the view, showing the user selected in the tree.
#pragma once
#include "Framework.h"

class BCContact;
class BCUserInfoDialog;

class BCPhoneDetailsView : public CView {
public:
    BCPhoneDetailsView() = default;

    // Null clears the form.
    void ShowUser(BCContact* user);
    // The user shown is being deleted: the form lets him go.
    void ForgetUser(BCContact* user);
    BCContact* GetUser() const { return m_user; }
    BCUserInfoDialog* GetForm() const { return m_form; }
    // The form's size in pixels, fixed when it was made.
    CSize GetFormSize() const { return m_formSize; }

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    BCUserInfoDialog* m_form = nullptr; // deletes itself with its window
    BCContact* m_user = nullptr;
    CSize m_formSize{0, 0};
};
