// One stored event in full, over the history that opened it: its time,
// kind, the other party and the whole text; "Previous" and "Next" step
// through the history's current list, a message can be answered or
// forwarded and a URL opened or kept as a bookmark.
#pragma once
#include "BCDialog.h"

class BCEvent;

class BCEventDetailsDialog : public BCDialog {
public:
    BCEventDetailsDialog(int mode, BCContact* user, BCEvent* event, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    void FillTexts(bool show);
    void SetButtons();
    BCEvent* GetEvent() const { return m_event; }

protected:
    void OnNext();
    void OnPrevious();
    void OnReplyOrUrl();
    void OnForwardOrBookmark();
    LRESULT OnNewEvent(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // Asks the history for a neighbour and shows it; 0 keeps the event.
    void Step(UINT takeMessage, UINT hasMessage, int stepButton, int otherButton);
    void ShowIcons();
    bool IsUrl() const;

    int m_mode;
    BCEvent* m_event;
    CWnd* m_nameDialog = nullptr;
    CString m_date, m_time, m_kind, m_nick, m_uin, m_email, m_first, m_last, m_text;
};
