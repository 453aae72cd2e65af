// Routing of socket notices and registrations to the dialog's socket table.
#include "BCSocketOwnerDialog.h"

BEGIN_MESSAGE_MAP(BCSocketOwnerDialog, BCBaseDialog)
    ON_MESSAGE(BC_MSG_SOCKET_EVENT, OnSocketEvent)
    ON_MESSAGE(BC_MSG_SOCKET_REGISTER, OnSocketRegister)
    ON_MESSAGE(BC_MSG_SOCKET_UNREGISTER, OnSocketUnregister)
END_MESSAGE_MAP()

BCSocketOwnerDialog::BCSocketOwnerDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent)
    : BCBaseDialog(callerData, templateId, icon, helpId, parent)
{
}

BCSocketOwnerDialog::~BCSocketOwnerDialog() { m_sockets.Free(); }

LRESULT BCSocketOwnerDialog::OnSocketEvent(WPARAM handle, LPARAM eventAndError)
{
    // A notice for a socket closed meanwhile finds no pair and is dropped.
    m_sockets.Dispatch(SOCKET(handle), eventAndError);
    return 0;
}

LRESULT BCSocketOwnerDialog::OnSocketRegister(WPARAM socket, LPARAM handle)
{
    return m_sockets.Add(reinterpret_cast<BCEventSocket*>(socket), SOCKET(handle));
}

LRESULT BCSocketOwnerDialog::OnSocketUnregister(WPARAM, LPARAM handle) { return m_sockets.RemoveAt(SOCKET(handle)); }
