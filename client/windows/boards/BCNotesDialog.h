// A user's message board: the owner edits and publishes his own, a
// contact's is fetched from the server and shown read-only, with the
// date of its last update, the last login and the address.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCNotesDialog : public BCDialog {
public:
    BCNotesDialog(BCContact* user, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    BOOL IsOwnBoard() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnTextChanged();
    LRESULT OnBoardReply(WPARAM code, LPARAM packet);
    LRESULT OnUpdateReply(WPARAM code, LPARAM);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);
    // The fields from the user's record.
    void FillFields();
    void ShowFields();
    void RequestBoard();
    void Animate(BOOL on);

    BCContact* m_user;
    CString m_boardText;
    CString m_address;
    CString m_updated;
    CString m_lastLogin;
    int32_t m_changed = 0;
    CString m_published;
};
