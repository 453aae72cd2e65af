// The sign-in dialog: a Kiv number and password given by the administrator
// become an owner of this computer. A known number is checked against its
// stored password; a new one is checked by the server, logged in and its
// own details fetched into the new owner record.
#pragma once
#include "BCDialog.h"
#include "BCEditCombo.h"
#include <cstdint>

class BCOwner;
class BCProtocolPacket;

class BCSignInDialog : public BCDialog {
public:
    BCSignInDialog(BCOwner* owner, CWnd* parent);

    int32_t GetAttempts() const { return m_attempts; }
    BOOL IsNewAccountPath() const { return m_newAccount; }
    // The status text of a code; empty for codes without one.
    static const char* StatusText(int code);
    // The request-account dialog it runs is closed first.
    BOOL CanClose() override;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnClose();
    void OnLogin();
    void OnRequestAccess();
    LRESULT OnConnectResult(WPARAM code, LPARAM);
    LRESULT OnListenerReady(WPARAM, LPARAM);
    LRESULT OnConnectionTested(WPARAM code, LPARAM);
    LRESULT OnPasswordChecked(WPARAM code, LPARAM wrong);
    LRESULT OnLoginReply(WPARAM code, LPARAM value);
    LRESULT OnMainDetails(WPARAM code, LPARAM packet);
    LRESULT OnHomeDetails(WPARAM code, LPARAM packet);
    LRESULT OnHomePage(WPARAM code, LPARAM packet);
    LRESULT OnWorkDetails(WPARAM code, LPARAM packet);
    LRESULT OnWorkPage(WPARAM code, LPARAM packet);
    // Stores one of the owner's own detail replies; the last completes.
    LRESULT OnDetailsReply(UINT message, WPARAM code, LPARAM packet);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);

    // Port and server into the owner's current server entry; false when
    // the port is refused.
    bool ApplyServerFields();
    // The UIN of the chosen owner, or the typed number (0 when refused).
    uint32_t ChosenUin();
    void EnableInputs(BOOL enable);
    void Animate(BOOL play);
    void Connect(BOOL animate);
    // The failure path: the text in the status line, the owner record
    // reset, the client offline and the inputs back.
    void ShowStatus(const char* text);
    void ShowStatusOf(int code);
    void StoreDetails(UINT message, BCProtocolPacket& reply);
    void CopyRemember();

    BCOwner* m_newOwner;
    BCEditCombo m_numbers;
    CString m_password;
    int32_t m_attempts = 0;
    BOOL m_newAccount = TRUE;
    uint32_t m_checkedUin = 0;
};
