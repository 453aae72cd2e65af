// A box of a transfer's progress dialog (the file-exists question, the
// completion), shown modal or owned: over the progress dialog, which stays
// disabled meanwhile, without a message loop of its own. Boxes of two
// transfers open together would nest their loops, and the first one
// answered could not go before the last.
#pragma once
#include "BCDialog.h"
#include <functional>

class BCTransferBox : public BCDialog {
public:
    BCTransferBox(UINT templateId, CWnd* parent, INT_PTR closedAnswer);

    // The call comes once with the answer as the box goes, however it goes
    // (the object deletes itself afterwards). FALSE when it could not be made.
    BOOL ShowOwned(CWnd* owner, std::function<void(INT_PTR answer)> ended);

protected:
    DECLARE_MESSAGE_MAP()
    // Ends the box with the answer, modal or owned.
    void Finish(INT_PTR answer);
    void OnCancel() override { Finish(m_closedAnswer); }
    void OnClose() { Finish(m_closedAnswer); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void GiveBackOwner();

    UINT m_templateId;
    // What closing the box answers; the call's answer is 0 when the box
    // went with its owner, unanswered.
    INT_PTR m_closedAnswer;
    INT_PTR m_answer = 0;
    HWND m_ownedBy = nullptr;
    std::function<void(INT_PTR)> m_ended;
};
