// The history of one user record: a contact's received and sent events and
// their conversation, or the owner's system, Skybell and Postflare events
// and the outbox; deleting, exporting and stepping through them.
#pragma once
#include "BCDialog.h"
#include "BCEventTextListBox.h"
#include "BCHistoryListCtrl.h"

class BCEvent;

constexpr int HISTORY_MODE_OWNER = 0;
constexpr int HISTORY_MODE_CONTACT = 1;

class BCHistoryDialog : public BCDialog {
public:
    BCHistoryDialog(int mode, BCContact* user, int initialTab, CWnd* parent);

    void AddEvent(BCEvent* event);
    void RemoveEvent(BCEvent* event);
    BOOL CanClose() override;
    void SetOwner(BCContact* owner) override;
    BOOL OnInitDialog() override;

    int GetMode() const { return m_mode; }
    int GetCurrentTab() const;
    BCHistoryListCtrl* GetList(int tab);
    BCEventTextListBox* GetConversation() { return &m_messages; }
    // Runs the event details modally over the history; nothing without an
    // event.
    void OpenDetails(BCEvent* event);
    CWnd* GetDetails() const { return m_details; }
    // Writes the current tab to a log file; false after a failed write.
    bool ExportCurrentTab(const char* path);

protected:
    void OnTabChange(NMHDR* header, LRESULT* result);
    void OnListChanged(UINT id, NMHDR* header, LRESULT* result);
    void OnListDoubleClick(UINT id, NMHDR* header, LRESULT* result);
    void OnMessagesChanged();
    LRESULT OnSelectionMessage(WPARAM, LPARAM);
    LRESULT OnDeleteKey(WPARAM, LPARAM);
    LRESULT OnNext(WPARAM, LPARAM);
    LRESULT OnPrevious(WPARAM, LPARAM);
    LRESULT OnHasNext(WPARAM, LPARAM);
    LRESULT OnHasPrevious(WPARAM, LPARAM);
    void OnDelete();
    void OnDeleteAll();
    void OnSaveAs();
    void OnSendNow();
    void OnLastFirst();
    void OnCopy();
    void OnShowSavedDirectory();
    void OnViewUrl();
    void OnAddBookmark();
    void OnAddToContacts();
    void OnAddToAddressBook();
    void OnFind();
    LRESULT OnFindRequest(WPARAM, LPARAM request);
    void OnHeaderChange(UINT id, NMHDR* header, LRESULT* result);
    void OnConversationDoubleClick();
    // The selected event of the current list or the conversation.
    BCEvent* SelectedEvent();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    DECLARE_MESSAGE_MAP()

    // The current tab's list; null on the conversation tab.
    BCHistoryListCtrl* CurrentList();
    bool OnConversationTab() const;
    int RowCount();
    bool HasSelection();
    void Enable(int id, bool enable);
    void UpdateSelectionButtons();
    void PostToDetails(UINT message);
    // Closes the window when nothing is left to show.
    void CloseWhenEmpty();
    // The record of the selected received event's sender (tab 0), for the
    // event menu's adding commands; null without one. The caller deletes it.
    BCContact* SenderOfSelectedEvent();
    // After a sub-dialog: a close that came meanwhile is carried out.
    void CloseIfRequested();
    // Moves the current row by one; answers its event or 0.
    BCEvent* Step(int direction, bool move);

    int m_mode;
    int m_initialTab;
    CWnd* m_details = nullptr;
    CWnd* m_find = nullptr;
    RECT m_initialRect{};
    bool m_initialised = false;
    int m_listRightMargin = 0;
    int m_listBottomMargin = 0;
    int m_tabRightMargin = 0;
    int m_tabBottomMargin = 0;
    int m_buttonBottomMargin[7] = {};
    CTabCtrl m_tabs;
    BCHistoryListCtrl m_lists[4];
    BCEventTextListBox m_messages;
};

// The opener's maker for the history window.
CWnd* MakeHistoryWindow(BCContact* user, int initialTab);
void InstallHistoryWindowMaker();
