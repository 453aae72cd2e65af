// The security options: the owner's authorization mode, password and
// security level on one tab, the ignore list and its filters on the other.
// Save checks both pages, stores them, and waits for the server when a
// change went to it.
#pragma once
#include "BCTabDialog.h"
#include "ClientMessages.h"

class BCIgnoreListPage;
class BCPasswordPage;

class BCSecurityDialog : public BCTabDialog {
public:
    explicit BCSecurityDialog(CWnd* parent);

    BOOL OnInitDialog() override;
    BCPasswordPage* GetPasswordPage() const;
    BCIgnoreListPage* GetIgnorePage() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSave();
    LRESULT OnServerDone(WPARAM, LPARAM);
    // The ignore list's messages go on unchanged to its page.
    LRESULT PassToIgnorePage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnIgnoredElsewhere(WPARAM w, LPARAM l) { return PassToIgnorePage(BC_MSG_CHOOSE_FILES, w, l); }
    LRESULT OnRemovedElsewhere(WPARAM w, LPARAM l) { return PassToIgnorePage(BC_MSG_ADDRESS_USER_DELETED, w, l); }
    LRESULT OnIgnoreUser(WPARAM w, LPARAM l) { return PassToIgnorePage(BC_MSG_IGNORE_USER, w, l); }
    void Animate(BOOL on);
    void EnableInputs(BOOL on);
};
