// The base of every child page and pane of the client's dialogs. Its
// container talks to it with four queries whose meaning is the
// container's; Enter and Esc go to the dialog that holds it. A page that
// runs a modal dialog keeps it in its sub-dialog slot, so that a close of
// the container reaches that dialog first.
#pragma once
#include "BCSubDialogSlot.h"
#include "Framework.h"

class BCContact;

class BCPaneDialog : public CDialog {
public:
    BCPaneDialog(BCContact* owner, UINT dialogId, UINT helpId, CWnd* parent);

    // Passed on to a dialog running in the slot.
    virtual void SetOwner(BCContact* owner);
    // The container's queries (BC_MSG_PAGE_FORWARD, _BACKWARD, _CHECK,
    // _CHECK_BACK); the base answers 0. What an answer means is the
    // container's: a wizard takes the check as "may go on" and forward as
    // the key of the next page (-1 stay, -2 close); the owner preferences
    // take a nonzero check as "the entries are wrong", the security options
    // as "the entries are valid"; both take forward as "store the entries".
    virtual LRESULT OnPageForward();
    virtual LRESULT OnPageBackward();
    virtual LRESULT OnPageCheck();
    virtual LRESULT OnPageCheckBack();
    // With a dialog in the slot: closes it and refuses; else TRUE.
    virtual BOOL CanClose();

    BCContact* GetOwnerRecord() const { return m_owner; }
    BOOL IsClosePending() const { return m_subDialog.IsClosePending(); }
    BCDialog* GetSubDialog() const { return m_subDialog.GetDialog(); }
    UINT GetHelpId() const { return m_helpId; }

protected:
    DECLARE_MESSAGE_MAP()
    // Runs a modal dialog in the slot; afterwards IsClosePending tells
    // whether the action it was for must be dropped.
    INT_PTR RunSubDialog(BCDialog& dialog) { return m_subDialog.Run(dialog); }
    // Enter: BC_MSG_PAGE_ENTER to the holder, which decides what it means.
    void OnOK() override;
    // Esc: WM_CLOSE to the holder, which closes by its own rules.
    void OnCancel() override;
    void PostNcDestroy() override;
    BOOL OnHelpInfo(HELPINFO* info);
    LRESULT OnForwardMessage(WPARAM, LPARAM) { return OnPageForward(); }
    LRESULT OnBackwardMessage(WPARAM, LPARAM) { return OnPageBackward(); }
    LRESULT OnCheckMessage(WPARAM, LPARAM) { return OnPageCheck(); }
    LRESULT OnCheckBackMessage(WPARAM, LPARAM) { return OnPageCheckBack(); }

    BCContact* m_owner;
    BCSubDialogSlot m_subDialog;
    UINT m_helpId;
};
