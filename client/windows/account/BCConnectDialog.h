// The password dialog: before a connect (with "Save password"), to verify
// the current owner's password, or to choose an owner from a list and
// verify that one's. After a few wrong tries the server checks instead.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCConnectDialog : public BCDialog {
public:
    // Title and prompt ids of 0 keep the template's texts.
    BCConnectDialog(const char* userName, const char* savedPassword, int saveFlag, UINT titleId, UINT promptId,
                    int showSaveBox, int ownerPicker, CWnd* parent);

    const CString& GetPassword() const { return m_password; }
    int GetSaveChoice() const { return m_save; }
    uint32_t GetChosenUin() const { return m_chosenUin; }
    void SetChosenUin(uint32_t uin) { m_chosenUin = uin; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnConnectResult(WPARAM code, LPARAM);
    LRESULT OnListenerReady(WPARAM, LPARAM);
    LRESULT OnPasswordChecked(WPARAM code, LPARAM wrong);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);
    // Reads the controls; false when the password is refused.
    bool ReadInputs();
    void EnableInputs(BOOL enable);
    void TakeChosenOwner();

    CString m_userName;
    CString m_savedPassword;
    CString m_password;
    int m_save;
    UINT m_titleId;
    UINT m_promptId;
    int m_showSaveBox;
    int m_ownerPicker;
    int m_attempts = 0;
    uint32_t m_chosenUin = 0;
};
