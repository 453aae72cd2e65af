// The pages of the incoming events that are no peer requests: messages,
// URLs, authorization requests, added-you notices, contacts, mail notices
// and broadcasts.
#pragma once
#include "BCEventPage.h"
#include "BCMailListCtrl.h"
#include "BCUserListCtrl.h"
#include "services/BCMailHeader.h"
#include <string>
#include <vector>

// A request for authorization that is left without an answer counts as refused: OnLeave sends the
// denial with an empty reason and the outcome becomes 1. Code that closes the viewer therefore
// also answers the sender.
class BCAuthRequestPage : public BCEventPage {
public:
    BCAuthRequestPage(BCContact* shown, CWnd* viewer);

protected:
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void OnAuthorize();
    void OnRefuse();
    void OnAdd();
    DECLARE_MESSAGE_MAP()

    void Answer(int16_t kind, const char* text);
};

// Leaving this page acts by the event's kind. A future user who has registered is added to the
// contacts with outcome 0, while an added-you notice only gets outcome 1.
class BCAddedYouPage : public BCEventPage {
public:
    BCAddedYouPage(BCContact* shown, CWnd* viewer);

protected:
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void OnAdd();
    void OnAddressBook();
    void OnUserInfo();
    DECLARE_MESSAGE_MAP()
};

// Kinds 1, 7, 8 and 9; kinds without a page of their own show here read
// only, every button disabled.
class BCMessagePage : public BCEventPage {
public:
    BCMessagePage(BCContact* shown, CWnd* viewer);

protected:
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void OnRequestChat();
    void OnReply();
    void OnForward();
    void OnHistory();
    DECLARE_MESSAGE_MAP()
};

// Both strings are filled from the event's text by ShowEvent, and the button handlers work on them
// rather than on the controls.
class BCURLPage : public BCEventPage {
public:
    BCURLPage(BCContact* shown, CWnd* viewer);

protected:
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void OnGo();
    void OnBookmark();
    void OnRequestChat();
    void OnReply();
    DECLARE_MESSAGE_MAP()

    std::string m_description, m_url;
};

// The buttons follow the selected row: a contact cannot be added again, a stranger can be added,
// and the owner's own row allows neither adding nor a message.
class BCContactsPage : public BCEventPage {
public:
    BCContactsPage(BCContact* shown, CWnd* viewer);
    // The reference is into the page, so it must not be kept after the viewer replaces or closes
    // the page.
    BCUserListCtrl& GetList() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    void ShowEvent(BCEvent* event) override;
    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    void OnAdd();
    void OnUserInfo();
    void OnSendMessage();
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    DECLARE_MESSAGE_MAP()

    BCContact* Selected();

    // Each row carries its BCContact pointer as item data; the records of strangers belong to the
    // page and go with it.
    BCUserListCtrl m_list;
    char m_name[32] = {};
};

class BCEmailEventPage : public BCEventPage {
public:
    BCEmailEventPage(BCContact* shown, CWnd* viewer);
    BCMailListCtrl& GetList() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    // The list shows the last check's headers; an event changes nothing.
    void ShowEvent(BCEvent* event) override;
    void OnLaunch();
    void OnStopChecks();
    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    void OnHeaderChange(UINT id, NMHDR* header, LRESULT* result);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    BCMailListCtrl m_list;
    std::vector<BCMailHeader> m_headers;
};

// The event's text carries subject, body, address and button caption, parted by the byte 0xFE.
class BCBroadcastPage : public BCEventPage {
public:
    BCBroadcastPage(BCContact* shown, CWnd* viewer);

protected:
    void ShowEvent(BCEvent* event) override;
    void OnButton();
    DECLARE_MESSAGE_MAP()

    std::string m_url;
};
