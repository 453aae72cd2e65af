// A dialog that owns sockets: the sockets library's notices (1025) and the
// sockets' registrations (1026, 1027) reach it as window messages, and its
// table hands each notice to the socket object it names.
#pragma once
#include "AdminDialogs.h"
#include "BCSocketTable.h"

class BCSocketOwnerDialog : public BCBaseDialog {
public:
    BCSocketOwnerDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent);
    ~BCSocketOwnerDialog() override;

    const BCSocketTable& GetSocketTable() const { return m_sockets; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnSocketEvent(WPARAM handle, LPARAM eventAndError);
    LRESULT OnSocketRegister(WPARAM socket, LPARAM handle);
    LRESULT OnSocketUnregister(WPARAM socket, LPARAM handle);

    BCSocketTable m_sockets;
};
