// The User Registration page: the waiting requests, reading and deleting
// them, and the server's two registration settings.
#pragma once
#include "AdminDialogs.h"
#include "BCRequestList.h"

// Shows the requests held by the registration watcher and keeps rows, store and records in step as
// requests are read, added or deleted. Edits of the settings only set m_changed; Apply copies them
// into the server settings.
class BCRegistrationPage : public BCAdminPage {
public:
    explicit BCRegistrationPage(CWnd* parent);
    BOOL OnInitDialog() override;
    int Apply() override;

    BCRequestList& GetList() { return m_list; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnFileChanged(WPARAM, LPARAM);
    void OnSettingChanged();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnAddUser();
    void OnReadRequest();
    void OnDeleteRequest();
    void UpdateCaption();
    void AddRowsFrom(int first);

    // Each row's data is a pointer to a request record shared with the watcher.
    BCRequestList m_list;
    bool m_changed = false;
    // True while OnInitDialog fills the controls, so that their change messages are ignored.
    bool m_loading = false;
};
