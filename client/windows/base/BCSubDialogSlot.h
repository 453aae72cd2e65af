// The slot of a modal dialog that a dialog or page runs for one of its
// actions (a reason, a name, a confirmation). A close request that comes
// while it runs closes that dialog first and marks the close pending; the
// owner of the slot then drops the action the dialog was for.
#pragma once
#include "Framework.h"

class BCDialog;

class BCSubDialogSlot {
public:
    // Runs the dialog modally in the slot; its DoModal result.
    INT_PTR Run(BCDialog& dialog);
    // With a dialog running: asks it to close (1090), marks the close
    // pending and answers false. Otherwise true.
    bool RequestClose();
    BCDialog* GetDialog() const { return m_dialog; }
    // Set once a close came while a dialog ran; the action is dropped.
    bool IsClosePending() const { return m_closePending; }

private:
    BCDialog* m_dialog = nullptr;
    bool m_closePending = false;
};
