// The one-entry editor: a server address with its port, or one text; and
// the way every editor runs a nested one.
#include "BCPrefsPage.h"
#include "ClientMessages.h"
#include "HostText.h"
#include "MessageBoxes.h"
#include "PrefsEditors.h"
#include "ServerList.h"
#include "Validation.h"
#include <string>

namespace {
// Edits a single entry in one dialog that serves two uses: a server address with a port, or a
// plain text with the port controls hidden. The constructors fill m_address and m_port,
// OnInitDialog shows them, and OnOK writes them back only after the checks pass. RunNestedEditor
// is the shared way to open such an editor from another dialog and to pass on a close request that
// came meanwhile.
constexpr int ADDRESS_LIMIT = 100;
constexpr int PORT_LIMIT = 5;

CString LoadText(UINT id) { return CString(LoadResourceText(id).c_str()); }
} // namespace

// The slot keeps track of the running editor, so the holder can be asked to close while it is
// open. On false, result is not written and the holder has already been posted its close message.
bool RunNestedEditor(BCDialog& holder, BCSubDialogSlot& slot, BCDialog& editor, INT_PTR* result)
{
    const INT_PTR answer = slot.Run(editor);
    if (slot.IsClosePending()) {
        holder.PostMessage(B_MSG_CLOSE_WINDOW);
        return false;
    }
    if (result)
        *result = answer;
    return true;
}

BCServerEditDialog::BCServerEditDialog(BCContact* owner, UINT captionId, UINT instructionId, const BCServerEntry* entry,
                                       bool showPort, CWnd* parent)
    : BCDialog(owner, IDD_SERVER_EDIT, nullptr, nullptr, 0, parent), m_captionId(captionId),
      m_instructionId(instructionId), m_showPort(showPort)
{
    // Without an entry both fields start empty, which suits adding a new server.
    if (entry) {
        m_address = entry->m_host ? entry->m_host : "";
        m_port.Format("%d", int(entry->m_port));
    }
}

BCServerEditDialog::BCServerEditDialog(BCContact* owner, UINT captionId, UINT instructionId, const char* text,
                                       UINT labelId, CWnd* parent)
    : BCDialog(owner, IDD_SERVER_EDIT, nullptr, nullptr, 0, parent), m_captionId(captionId),
      m_instructionId(instructionId), m_labelId(labelId), m_address(text ? text : ""), m_showPort(false)
{
}

BOOL BCServerEditDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SendDlgItemMessage(IDC_SE_ADDRESS, EM_LIMITTEXT, ADDRESS_LIMIT, 0);
    SendDlgItemMessage(IDC_SE_PORT, EM_LIMITTEXT, PORT_LIMIT, 0);
    if (!m_showPort)
        for (int id : {IDC_SE_PORT, IDC_SE_PORT_LABEL})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    // An id of 0 means no replacement, and the dialog template's own text stays.
    if (m_instructionId)
        SetDlgItemText(IDC_SE_INSTRUCTION, LoadText(m_instructionId));
    if (m_captionId)
        SetWindowText(LoadText(m_captionId));
    if (m_labelId)
        SetDlgItemText(IDC_SE_ADDRESS_LABEL, LoadText(m_labelId));
    SetDlgItemText(IDC_SE_ADDRESS, m_address);
    SetDlgItemText(IDC_SE_PORT, m_port);
    return TRUE;
}

void BCServerEditDialog::OnOK()
{
    CString address, port;
    GetDlgItemText(IDC_SE_ADDRESS, address);
    GetDlgItemText(IDC_SE_PORT, port);
    // Only the server form is checked. A plain text is taken as typed, even when empty.
    if (m_showPort) {
        port = WithoutLeadingBlanks(port);
        // A failed check returns before the members are set and before EndDialog, so the dialog
        // stays open with the typed input. The highest port, 32767, just fits the limit of five
        // characters.
        if (!ValidateIntegerField(port, "Port", 0, 32767, this))
            return;
        // A server's host goes into the registry and the connect order.
        if (!CheckHostText(address, this))
            return;
    }
    m_address = address;
    m_port = port;
    EndDialog(IDOK);
}
