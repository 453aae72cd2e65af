// The remove-user wizard: an owner removed from the server and this
// computer (the user picks him), or only from this computer (given).
#pragma once
#include "BCWizardDialog.h"
#include <cstdint>

class BCRemoveUserWizard : public BCWizardDialog {
public:
    // UIN 0: the account is deleted on the server.
    BCRemoveUserWizard(BCContact* owner, uint32_t uin, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPageChanged(int32_t leftKey, int32_t shownKey) override;
    // Leaves the owner's window list and closes, before the owner goes.
    void Detach();

private:
    uint32_t m_uin;
};
