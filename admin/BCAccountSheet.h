// The user sheet: one user on four pages with the account switches, the
// actions on the user (offline and on-line messages, stored messages, the
// disable text), the save through the database worker and the
// registration notice mailed after it; and the ways it is opened.
#pragma once
#include "BCTabSheetDialog.h"
#include <cstdint>

class BCUserRecord;
class BCAccountPage;
class BCMainAccountPage;

// The ways the sheet is opened, each with its own setup.
enum BCSheetOpener {
    SHEET_NEW_USER,        // User Management "New"
    SHEET_COPY_USER,       // User Management "Copy"
    SHEET_USER_PROPERTIES, // User Management "Properties" or a double-click
    SHEET_ONLINE_USER,     // the Control page's user information
    SHEET_ADD_REQUEST,     // User Registration "Add User"
    SHEET_VIEW_REQUEST,    // "View User Information" of a request
};

struct BCSheetSetup {
    bool existing; // update on OK, else insert
    bool keepOpen; // after an insert, prepare the next new user
    bool fetch;    // ask the worker for the full record of the record's UIN
    bool editable;
};
BCSheetSetup SheetSetupOf(BCSheetOpener opener);

// Runs the sheet modally on the record, which the opener keeps; a fetched
// record replaces it (record then points to that one, still the opener's).
// The result is IDOK or IDCANCEL; inserted tells whether a new user was
// stored (also when the mail after it failed). A fetching opener asks for
// fetchUin, or for the record's own UIN when that is 0.
INT_PTR RunAccountSheet(BCSheetOpener opener, BCUserRecord*& record, CWnd* parent, bool* inserted = nullptr,
                        uint32_t fetchUin = 0);
// The same with the setup given whole (fetchUin 0: no fetch).
INT_PTR RunAccountSheet(BCUserRecord*& record, const BCSheetSetup& setup, uint32_t fetchUin, CWnd* parent,
                        bool* inserted = nullptr);
// "New": a fresh record with the company defaults, deleted afterwards.
void OpenNewUserSheet(CWnd* parent);
// "Copy": a new user from the selected one, its UIN the next free one.
void OpenCopyUserSheet(const BCUserRecord& selected, CWnd* parent);
// "Properties" and the Control page: the sheet's record when it ended with
// OK (the caller's to keep, e.g. in place of the row's), else null.
BCUserRecord* OpenUserPropertiesSheet(const BCUserRecord& selected, CWnd* parent,
                                      BCSheetOpener opener = SHEET_USER_PROPERTIES);

class BCAccountSheet : public BCTabSheetDialog {
public:
    BCAccountSheet(BCUserRecord* record, const BCSheetSetup& setup, uint32_t fetchUin, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnMailSent() override;
    // Every failed mail: the client reset, then the sheet ready again.
    void ResetMailer() override;

    // The switch for a request or mail under way.
    void EnableControls(BOOL enable);

    BCUserRecord* GetRecord() const { return m_record; }
    bool Inserted() const { return m_inserted; }
    const CString& NoticeBody() const { return m_noticeBody; }
    const CString& NoticeSubject() const { return m_noticeSubject; }
    BCAccountPage* GetAccountPage(int n) const;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnUpdateReply(WPARAM, LPARAM code);
    LRESULT OnInsertReply(WPARAM, LPARAM code);
    LRESULT OnDeleteMessagesReply(WPARAM, LPARAM code);
    LRESULT OnStoreMessageReply(WPARAM, LPARAM code);
    LRESULT OnUserFound(WPARAM, LPARAM record);
    LRESULT OnUserMissing(WPARAM, LPARAM);
    void OnDisabledClicked();
    void OnSendNoticeClicked();
    void OnChangeMessage();
    void OnChangeNotice();
    void OnDeleteMessages();
    void OnOfflineMessage();
    void OnServerMessage();

    void Busy(bool on);
    void SetCancelText(const char* text) { SetDlgItemText(IDCANCEL, text); }
    bool SocketsBound() const;
    bool MailWanted() const;
    // 1 when the notice's mail is under way.
    int SendNotice();
    // After a save (and its mail) in a sheet that stays open: ready for the next new user.
    void PrepareNextUser(int clearNames);
    void DisableUserActions();
    void GiveNewUserPassword();

    BCUserRecord* m_record;
    BCSheetSetup m_setup;
    uint32_t m_fetchUin;
    bool m_inserted = false;
    CString m_noticeBody, m_noticeSubject;
    CAnimateCtrl m_busy;
};
