// The owner preferences: nine pages under tabs, OK (check every page,
// apply every page, save), Cancel, and "Restore Kiv Defaults", after
// which even the close box saves.
#pragma once
#include "BCTabDialog.h"

class BCPrefsDialog : public BCTabDialog {
public:
    BCPrefsDialog(BCContact* owner, CWnd* parent);

    BOOL OnInitDialog() override;
    bool HasRestoredDefaults() const { return m_defaultsRestored; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnClose();
    void OnRestoreDefaults();
    // Sends the message to every page; the answers ORed.
    LRESULT SendToPages(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnExternalsChanged(WPARAM add, LPARAM definition);
    LRESULT OnServersChanged(WPARAM add, LPARAM entry);
    // A page's own Enter: nothing (1078 to a page means refresh).
    LRESULT OnPageEnter(WPARAM, LPARAM) { return 0; }

    bool m_defaultsRestored = false;
};

// The tab of each page, in order.
enum BCPrefsTab {
    PREFS_TAB_CONTACT_LIST,
    PREFS_TAB_EVENTS,
    PREFS_TAB_STATUS,
    PREFS_TAB_ACCEPT,
    PREFS_TAB_EMAIL,
    PREFS_TAB_CHECK_EMAIL,
    PREFS_TAB_EXTERNALS,
    PREFS_TAB_SERVERS,
    PREFS_TAB_CONNECTION,
    PREFS_TAB_COUNT
};
