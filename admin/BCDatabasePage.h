// The database page: the connect string, the creation of the tables and
// indexes on a connection of the page's own, the check that the worker
// connects, and the history of every step.
#pragma once
#include "AdminDialogs.h"
#include "OdbcSupport.h"

class BCDatabasePage : public BCAdminPage {
public:
    explicit BCDatabasePage(CWnd* parent);
    BOOL OnInitDialog() override;

    // The data source's name in a connect string: after "DSN=" up to ";";
    // "Unknown" without one, "None" without a string.
    static CString DataSourceName(const char* connectString);
    // The connect string tried without prompting; 1 when it connected.
    int SelectDataSource(const char* connectString);
    void CreateTables();
    void CheckDatabase();

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelectDataSource();
    void OnCreateTables() { CreateTables(); }
    void OnCheckDatabase() { CheckDatabase(); }
    void OnClearHistory();
    void OnSaveHistory();
    LRESULT OnCheckDone(WPARAM, LPARAM list);
    LRESULT OnCheckFailed(WPARAM, LPARAM);

private:
    void History(const char* text);
    void HistoryError(const std::string& error);
    void UpdateCaption();
    void UpdateStatus();
    void Enable(int id, BOOL on);

    OdbcConnection m_connection;
};
