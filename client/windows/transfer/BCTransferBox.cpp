// Showing a transfer's box modal or owned, and its end.
#include "BCTransferBox.h"

BEGIN_MESSAGE_MAP(BCTransferBox, BCDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BCTransferBox::BCTransferBox(UINT templateId, CWnd* parent, INT_PTR closedAnswer)
    : BCDialog(nullptr, templateId, nullptr, nullptr, 0, parent), m_templateId(templateId), m_closedAnswer(closedAnswer)
{
}

BOOL BCTransferBox::ShowOwned(CWnd* owner, std::function<void(INT_PTR)> ended)
{
    if (!CreateOwnedModeless(m_templateId, owner))
        return FALSE;
    m_ownedBy = owner ? owner->GetSafeHwnd() : nullptr;
    m_ended = std::move(ended);
    if (m_ownedBy)
        ::EnableWindow(m_ownedBy, FALSE);
    ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

void BCTransferBox::GiveBackOwner()
{
    // The owner first, so that it gets the activation when the box goes.
    if (m_ownedBy && ::IsWindow(m_ownedBy))
        ::EnableWindow(m_ownedBy, TRUE);
    m_ownedBy = nullptr;
}

void BCTransferBox::Finish(INT_PTR answer)
{
    if (m_modal) {
        EndDialog(int(answer));
        return;
    }
    m_answer = answer;
    GiveBackOwner();
    DestroyWindow(); // deletes the object
}

LRESULT BCTransferBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && !m_modal) {
        GiveBackOwner();
        std::function<void(INT_PTR)> ended;
        ended.swap(m_ended);
        if (ended)
            ended(m_answer);
    }
    return BCDialog::WindowProc(message, wParam, lParam);
}
