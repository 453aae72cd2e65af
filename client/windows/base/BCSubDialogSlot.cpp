// Running a modal dialog in a slot that a close request can reach.
#include "BCSubDialogSlot.h"
#include "BCDialog.h"
#include "ClientMessages.h"

INT_PTR BCSubDialogSlot::Run(BCDialog& dialog)
{
    BCDialog* outer = m_dialog;
    m_dialog = &dialog;
    const INT_PTR result = dialog.DoModal();
    m_dialog = outer;
    return result;
}

bool BCSubDialogSlot::RequestClose()
{
    if (!m_dialog)
        return true;
    // Posted: the modal loop that runs it takes it in turn.
    m_dialog->PostMessage(B_MSG_CLOSE_WINDOW);
    m_closePending = true;
    return false;
}
