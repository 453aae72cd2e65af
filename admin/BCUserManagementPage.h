// The User Management page: all users or a search by criteria, the users
// found, and the user sheet opened on one of them or on a new user.
#pragma once
#include "AdminDialogs.h"
#include "BCAdminUserList.h"
#include "BCSearchCriteria.h"
#include <vector>

class BCUserManagementPage : public BCAdminPage {
public:
    explicit BCUserManagementPage(CWnd* parent);

    BOOL OnInitDialog() override;
    BCAdminUserList& GetList() { return m_list; }
    std::vector<BCSearchCriteria>& Criteria() { return m_criteria; }
    int FoundCount() const { return m_found; }
    bool Changed() const { return m_changed; }

    void OnStartSearch();
    void OnEditCriteria();
    void OnNewUser();
    void OnCopyUser();
    void OnProperties();
    void OnDeleteUser();

protected:
    DECLARE_MESSAGE_MAP()
    void OnAllUsers();
    void OnByCriteria();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnRightClick(NMHDR* header, LRESULT* result);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnUserDeleted(WPARAM, LPARAM uin);
    LRESULT OnUsersFound(WPARAM, LPARAM batch);
    LRESULT OnSearchDone(WPARAM, LPARAM);
    LRESULT OnServerChanged(WPARAM, LPARAM);
    void ShowFound();
    void StopAnimation();

    std::vector<BCSearchCriteria> m_criteria;
    int m_found = 0;
    bool m_changed = false;
    BCAdminUserList m_list;
    CAnimateCtrl m_busy;
};
