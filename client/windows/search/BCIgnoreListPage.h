// The ignore-list page: the users whose events the owner refuses, kept in
// the ignore database, and the two filters of incoming messages.
#pragma once
#include "BCPaneDialog.h"
#include "BCUserListCtrl.h"

class BCIgnoreListPage : public BCPaneDialog {
public:
    explicit BCIgnoreListPage(CWnd* parent);

    LRESULT OnPageCheck() override;
    LRESULT OnPageForward() override;
    int GetUserCount() const;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnDestroy();
    void OnContactsOnlyClick() { m_changed = 1; }
    void OnAdd();
    void OnRemove();
    void OnInfo();
    void OnListChanged(NMHDR*, LRESULT* result);
    void OnListRightClick(NMHDR*, LRESULT* result);
    void OnHeaderTrack(UINT id, NMHDR* header, LRESULT* result);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    LRESULT OnIgnoreUser(WPARAM user, LPARAM slot);
    LRESULT OnIgnoredElsewhere(WPARAM, LPARAM user);
    LRESULT OnRemovedElsewhere(WPARAM, LPARAM user);
    BCContact* Selected() const;
    void LoadIgnoreList();
    // A close of the security dialog asked while a sub-dialog ran.
    void AfterSubDialog();

    int32_t m_changed = 0;
    BCUserListCtrl m_list;
};
