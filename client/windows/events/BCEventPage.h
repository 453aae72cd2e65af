// What every incoming-event page shares: the event it shows (owned by the
// sender's new events), showing one on the viewer's request, the leave
// hook when the user moves on, and telling the viewer that the page has
// finished with its event.
#pragma once
#include "BCPaneDialog.h"

class BCEvent;

class BCEventPage : public BCPaneDialog {
public:
    BCEventPage(BCContact* shown, UINT templateId, UINT helpId, CWnd* viewer);

    BCEvent* GetEvent() const { return m_event; }

protected:
    // The viewer's request to show an event (sent, lParam the event).
    virtual void ShowEvent(BCEvent* event) { m_event = event; }
    // The user leaves the event (Read Next, Close); most pages answer it.
    virtual void OnLeave() {}
    // The leave hook runs on the container's forward query.
    LRESULT OnPageForward() override;
    LRESULT OnShowMessage(WPARAM, LPARAM event);
    DECLARE_MESSAGE_MAP()

    // 1066 to the viewer: done with the event.
    void Finished();
    // After a modal dialog: a close that came meanwhile goes to the viewer,
    // else the page has finished.
    void FinishedUnlessClosing();
    // After a modal dialog: true, with the close passed on to the viewer,
    // when one came meanwhile.
    bool CloseIfPending();
    void Enable(int id, bool enable);
    bool IsEnabled(int id);
    void Show(int id, bool show);
    // Sets the outcome of the shown event.
    void SetOutcome(int32_t outcome);
    // The user's message or chat dialog from a page: a UIN above 1000 can
    // be answered, an on-line sender can be asked to chat.
    bool CanReply() const;
    bool CanChat() const;

    // The core's interactive add of the sender; true when the sender is a
    // contact afterwards. The viewer's own record of a sender who is no
    // contact goes to the core as a copy of its own.
    bool AddSenderToList(int forceRequest);
    bool AddSenderToAddressBook();
    // Neither the owner nor a contact.
    bool SenderIsStranger() const;

    BCEvent* m_event = nullptr;
};
