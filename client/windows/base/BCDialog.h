// The base of every top-level dialog of the client, modal or modeless: the
// window icon, the position kept per owner, the close protocol through
// B_MSG_CLOSE_WINDOW (a dialog may refuse the first request, never the
// second), context help, and the end of its pending requests when the
// window goes. A modeless dialog lives in its owner record's window list
// and deletes itself when its window is destroyed; a modal one belongs to
// the code that runs it.
#pragma once
#include "BCSubDialogSlot.h"
#include "Framework.h"
#include <cstdint>

class BCContact;

class BCDialog : public CDialog {
public:
    // A null icon means image 26 of the shared image list; a null placement
    // name keeps no position. The name is copied.
    BCDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId, CWnd* parent);
    ~BCDialog() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // Asked before a close request is obeyed; FALSE refuses it once.
    virtual BOOL CanClose();
    // Saves the left and top of the normal rectangle under the owner's key.
    virtual void SavePlacement();
    // TRUE when a value was read, whether or not it was on the screen.
    virtual BOOL RestorePlacement();
    // The core's current owner changed while the dialog stays open.
    virtual void SetOwner(BCContact* owner);
    // Creates the dialog modeless, without a parent window.
    virtual BOOL CreateModeless(UINT dialogId);
    // The same over an owner window (null: none).
    BOOL CreateOwnedModeless(UINT dialogId, CWnd* owner);
    // The same with a data word (here the help id) stored first.
    BOOL CreateFromResource(UINT dialogId, UINT dataWord);

    BCContact* GetOwnerRecord() const { return m_owner; }
    BOOL IsModal() const { return m_modal; }
    BOOL HasRefusedClose() const { return m_closeRefused; }
    const char* GetPlacementName() const { return m_placementName; }
    UINT GetHelpId() const { return m_helpId; }
    // Where the dialog runs a modal dialog of its own; the core's follow-ups
    // that ask a question run it there too.
    BCSubDialogSlot* GetSubDialogSlot() { return &m_subDialog; }

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnInitMenu(CMenu* menu);
    // The close protocol, on the dialog's close-request message.
    LRESULT OnCloseRequest(WPARAM, LPARAM);
    LRESULT OnCloseWindowMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatCloseMessage(WPARAM wParam, LPARAM lParam);
    // The chat module's light dialogs take their close requests on
    // BC_MSG_CHAT_CLOSE instead of B_MSG_CLOSE_WINDOW.
    void AnswerCloseRequestsOn(UINT message) { m_closeRequestMessage = message; }

    // Modal: ends at once with 0. Modeless: the WM_CLOSE way.
    void OnCancel() override;
    // Modal: the library's. Modeless: the WM_CLOSE way (the library would
    // only hide it, and it would stay registered).
    void OnOK() override;
    void PostNcDestroy() override;
    // Runs a modal dialog in the slot; afterwards the slot tells whether a
    // close came meanwhile and the action must be dropped. A dialog that
    // uses it closes the slot's dialog first in its CanClose.
    INT_PTR RunSubDialog(BCDialog& dialog) { return m_subDialog.Run(dialog); }

    HICON m_icon;
    UINT m_helpId;
    BOOL m_modal = FALSE;
    BOOL m_closeRefused = FALSE;
    char* m_placementName = nullptr;
    BCContact* m_owner;
    BCSubDialogSlot m_subDialog;

private:
    UINT m_closeRequestMessage;
};

// The openers' makers: the dialog created modeless from its template, or
// deleted and null when that failed.
template <typename Dialog>
CWnd* CreatedModeless(Dialog* dialog, UINT templateId)
{
    if (dialog->CreateModeless(templateId))
        return dialog;
    delete dialog;
    return nullptr;
}
