// A contact's unread incoming events, one at a time: the sender's details
// and the event's time above a frame that holds the page of the event's
// kind. Every event the user leaves (Read Next, Close) is consumed: taken
// off the contact's new events and filed into history.
#pragma once
#include "BCDialog.h"
#include "BCImageButton.h"

class BCEvent;
class BCEventPage;

class BCEventViewerDialog : public BCDialog {
public:
    BCEventViewerDialog(BCContact* contact, CWnd* parent);
    ~BCEventViewerDialog() override;

    void ShowEvent(BCEvent* event);
    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    void SetOwner(BCContact* owner) override;

    BCEventPage* GetPage() const { return m_page; }
    int GetPageKind() const { return m_pageKind; }
    int GetEventCount() const { return m_eventCount; }
    BCContact* GetShownContact() const { return m_shown; }

protected:
    void OnClose();
    void OnReadNext();
    void OnDetails();
    BOOL OnHelpInfo(HELPINFO* info);
    LRESULT OnNewEvents(WPARAM count, LPARAM);
    LRESULT OnPageFinished(WPARAM, LPARAM);
    LRESULT OnMoreEventsWarning(WPARAM, LPARAM);
    LRESULT OnRequestState(WPARAM code, LPARAM value);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // The user leaves the shown event; false while a close waits for a
    // page's dialog.
    bool LeaveEvent();
    void UpdateCaption();
    void ShowSender();
    void DeleteTemporaryContact();

    int m_eventCount = 1;
    BCContact* m_shown;
    CWnd* m_details = nullptr;
    CWnd* m_warning = nullptr;
    BCEventPage* m_page = nullptr;
    int m_temporary = 0;
    int m_warningPending = 1;
    int m_pageKind = -1;
    BCImageButton m_detailsButton;
    BCEvent* m_event = nullptr;
};

// The page class of an event kind; kinds without a page of their own show
// read-only on the message page.
BCEventPage* MakeEventPage(int kind, BCContact* shown, CWnd* viewer, UINT* templateId);
// The new mails the last mailbox check found.
uint32_t WaitingMailCount();
