// The Server Messages page: composes a broadcast to all users or to one
// department, on line only or stored for later, and keeps the history.
#pragma once
#include "AdminDialogs.h"
#include "BCServerMessageList.h"
#include <cstdint>
#include <vector>

class BCServerMessage;

class BCServerMessagesPage : public BCAdminPage {
public:
    explicit BCServerMessagesPage(CWnd* parent);

    BOOL OnInitDialog() override;
    BCServerMessageList& GetList() { return m_list; }
    void FillDepartments();
    void OnBroadcast();
    void OnCopyMessage();
    void OnDeleteMessage();
    // Sends the announcements of stored messages whose wait has passed.
    void SendDueAnnouncements();
    size_t PendingAnnouncements() const { return m_announcements.size(); }

    // The wait between a message stored and its announcement to the server.
    static constexpr uint64_t kAnnounceDelayMs = 1500;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAllUsers();
    void OnOneDepartment();
    void OnToggleUrlButton();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnMessageStored(WPARAM, LPARAM message);
    LRESULT OnStoreFailed(WPARAM, LPARAM);
    LRESULT OnDepartmentsChanged(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    // Adds the message to the history, which owns it then, and to the store.
    void Keep(BCServerMessage* message);

    struct Announcement {
        uint64_t due;
        std::vector<uint8_t> request;
    };
    std::vector<Announcement> m_announcements;
    BCServerMessageList m_list;
};
