// The Control page: the service's state and its Start, Suspend and Stop,
// the server's status polled over the pipe, the users on line with their
// names, and a message to one of them.
#pragma once
#include "AdminDialogs.h"
#include "BCAdminListCtrl.h"
#include "BCUserRecord.h"
#include "PipeClient.h"

// The users on line, each row owning its record (freed with the row).
class BCOnlineUserList : public BCAdminListCtrl {
public:
    CString GetCellText(void* object, int column) override;
    void CreateColumns();
    void AddUser(BCUserRecord* record);
    // The row of that UIN takes the record's names; the record is the caller's.
    void UpdateUser(const BCUserRecord& record);
    void DeleteRows() { DeleteAllItems(); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnDeleteItem(NMHDR* header, LRESULT* result);
};

class BCControlPage : public BCAdminPage {
public:
    explicit BCControlPage(CWnd* parent);
    BOOL OnInitDialog() override;

    void ShowServiceState();
    void UpdateServerStatus();
    void OnRefreshOnlineList();
    void OnAddInformation();
    // Timer ids of the page; the status poll runs every 5 seconds while shown.
    static constexpr UINT_PTR STATUS_TIMER = 123456;
    BCOnlineUserList& Users() { return m_users; }
    int ListedCount() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnStart();
    void OnSuspend();
    void OnStop();
    void OnSendMessage();
    void OnGetUserInfo();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnShowWindow(BOOL show, UINT status);
    void OnTimer(UINT_PTR id);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnUserFound(WPARAM sequence, LPARAM record);
    LRESULT OnUserMissing(WPARAM sequence, LPARAM uin);
    // Clears the slot of the answered UIN and asks for the next one.
    void NextUserInformation(uint32_t answered);
    void Busy(bool on);

    uint8_t m_online[BC_PIPE_REPLY_SIZE] = {};
    BCOnlineUserList m_users;
    CAnimateCtrl m_busy;
};

// Posts a request for a user's record (short: the names only) on behalf
// of the window; the sequence, or 0 when no database worker runs.
uint32_t RequestGetUser(uint32_t uin, int shortRecord, CWnd* window);
