// The external-application request dialog: the server choice, the checks,
// the send, the close that withdraws the request, and the owner's own side
// started once the contact accepts.
#include "BCSendExternalDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "PeerRequests.h"
#include "PeriodicWork.h"
#include "PrefsEditors.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include "SignIn.h"
#include "Validation.h"
#include <string>

namespace {
// Caps typing in the description box and is the limit Validate checks the text against.
constexpr int DESCRIPTION_LIMIT = 180;
// Caps typing in the server box and sizes ChooseServer's buffers, 100 characters plus the
// terminator, so the two must change together.
constexpr int SERVER_LIMIT = 100;
constexpr UINT EXTERNAL_HELP = 34;
// The first two rows of a client/server program's combo box.
constexpr int ROW_CLIENT = 0;
// ChooseServer compares the selected row with these, so OnInitDialog must add its two fixed rows
// first. For a client/server program the stored servers therefore start at row 2, for a server
// extension at row 0.
constexpr int ROW_SERVER = 1;

bool TakesServer(int32_t type) { return type == EXTERNAL_CLIENT_SERVER || type == EXTERNAL_SERVER_EXTENSION; }

// Takes the pointer by reference so that the caller's copy becomes null, and a second call finds
// nothing to do.
void DeleteParameters(BCPtrArray*& parameters)
{
    if (!parameters)
        return;
    parameters->DeleteAllObjects<BCExternalParam>();
    delete parameters;
    parameters = nullptr;
}

// Copies each parameter as well as the array, in the same order, so the result shares no objects
// with the source. The caller owns it; a null list gives null.
BCPtrArray* CopyParameterList(const BCPtrArray* parameters)
{
    if (!parameters)
        return nullptr;
    auto* copy = new BCPtrArray;
    for (int i = 0; i < parameters->GetCount(); ++i)
        copy->Add(new BCExternalParam(*static_cast<const BCExternalParam*>(parameters->GetAt(i))));
    return copy;
}
} // namespace

BEGIN_MESSAGE_MAP(BCSendExternalDialog, BCSendDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_SEND_MORE_OPTIONS, OnMoreOptions)
END_MESSAGE_MAP()

BCSendExternalDialog::BCSendExternalDialog(BCContact* contact, const BCExternalApp& application, int32_t windowKind,
                                           CWnd* parent)
    : BCSendDialog(contact, EVENT_EXTERNAL, 1, IDD_SEND_EXTERNAL, EXTERNAL_HELP, 0, parent), m_application(application),
      m_windowKind(windowKind), m_sendAtOnce(0)
{
    // Only a server extension carries parameters. For other types m_parameters stays null, which
    // also keeps the More Options button hidden.
    if (m_application.m_type == EXTERNAL_SERVER_EXTENSION)
        m_parameters = m_application.CopyParameters();
}

// Rebuilds the application from the kept request's fields. The parameters are copied because the
// destructor deletes m_parameters, while the kept event keeps its own list. m_sendAtOnce makes
// OnInitDialog send without waiting for the button.
BCSendExternalDialog::BCSendExternalDialog(BCContact* contact, const BCExternalRequestEvent& kept, int32_t windowKind,
                                           CWnd* parent)
    : BCSendDialog(contact, EVENT_EXTERNAL, 1, IDD_SEND_EXTERNAL, EXTERNAL_HELP, 0, parent),
      m_application(kept.m_applicationType, kept.m_applicationName, kept.m_commandLine, kept.m_serverCommandLine,
                    kept.m_extension, kept.m_path, kept.m_serverPath, kept.m_url, -1),
      m_windowKind(windowKind), m_sendAtOnce(1), m_serverFlag(kept.m_flag),
      m_serverText(kept.m_serverText ? kept.m_serverText : ""), m_parameters(CopyParameterList(kept.m_parameters))
{
    m_text = kept.GetText() ? kept.GetText() : "";
}

BCSendExternalDialog::~BCSendExternalDialog() { DeleteParameters(m_parameters); }

// Fills the controls first and sends a kept request last, because Send reads the server back from
// the combo box.
BOOL BCSendExternalDialog::OnInitDialog()
{
    BCSendDialog::OnInitDialog();
    m_serverCombo.SubclassDlgItem(IDC_SEND_SERVER, this);
    m_serverCombo.LimitText(SERVER_LIMIT);
    SendDlgItemMessage(IDC_SEND_TEXT, EM_LIMITTEXT, DESCRIPTION_LIMIT, 0);
    SetDlgItemText(IDC_SEND_TEXT, m_text);
    SetDlgItemText(IDC_SEND_APP_NAME, m_application.m_name ? m_application.m_name : "");
    if (m_application.m_clientIcon)
        SendDlgItemMessage(IDC_SEND_ICON, STM_SETICON, WPARAM(m_application.m_clientIcon), 0);
    else
        GetDlgItem(IDC_SEND_ICON)->ShowWindow(SW_HIDE);

    int32_t type = m_application.m_type;
    bool more = type == EXTERNAL_SERVER_EXTENSION && m_parameters && m_parameters->GetCount() > 0;
    GetDlgItem(IDC_SEND_MORE_OPTIONS)->ShowWindow(more ? SW_SHOW : SW_HIDE);
    int show = TakesServer(type) ? SW_SHOW : SW_HIDE;
    m_serverCombo.ShowWindow(show);
    GetDlgItem(IDC_SEND_SERVER_LABEL)->ShowWindow(show);
    if (type == EXTERNAL_CLIENT_SERVER) {
        // These two must go in this order and before the stored servers, to match ROW_CLIENT and
        // ROW_SERVER.
        m_serverCombo.AddString("I Am The Client");
        m_serverCombo.AddString("I Am The Server");
    }
    if (TakesServer(type))
        for (int i = 0; i < m_application.m_servers.GetCount(); ++i)
            m_serverCombo.AddString(m_application.GetServer(i));
    // A kept address is shown as text; otherwise the kept flag picks the row. With flag 1 and no
    // text, a client/server program gets row 1, from which ChooseServer derives flag 1 again.
    if (!m_serverText.IsEmpty())
        m_serverCombo.SetWindowText(m_serverText);
    else
        m_serverCombo.SetCurSel(m_serverFlag && type == EXTERNAL_CLIENT_SERVER ? ROW_SERVER : ROW_CLIENT);

    // This send does not pass through Validate or PrepareSend, so the version rule is repeated
    // here: a type that takes a server needs version 2 or higher. When the test fails the dialog
    // stays open, filled in but unsent.
    if (m_sendAtOnce && m_contact->m_connectionType != 6 && (!TakesServer(type) || m_contact->m_protocolVersion > 1))
        Send(m_contact, SEND_MODE_DIRECT, EVENT_FLAG_ORDINARY);
    return TRUE;
}

void BCSendExternalDialog::EnableControls(BOOL on)
{
    BCSendDialog::EnableControls(on);
    for (int id : {IDC_SEND_SERVER, IDC_SEND_MORE_OPTIONS})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
}

BOOL BCSendExternalDialog::Validate() { return ValidateEditText("External Description", DESCRIPTION_LIMIT); }

// The version rule applies only while m_laterMode is 0. A contact at version 1 is then refused for
// the two types that take a server, with the error shown here; version 2 goes on to
// CheckReachable.
BOOL BCSendExternalDialog::PrepareSend()
{
    if (m_laterMode == 0 && TakesServer(m_application.m_type) && m_contact->m_protocolVersion < 2) {
        ShowConnectionError(141, this);
        return FALSE;
    }
    return CheckReachable(FALSE);
}

// Starts from the kept text and flag, which stand when there is no combo box or the type takes no
// server. Results go into the m_chosen fields, so the kept values survive for the next call.
void BCSendExternalDialog::ChooseServer()
{
    m_chosenServer = m_serverText;
    m_chosenFlag = m_serverFlag;
    if (!m_serverCombo.GetSafeHwnd())
        return;
    if (m_application.m_type == EXTERNAL_CLIENT_SERVER) {
        // Row 0 gives flag 0 and row 1 gives flag 1. Any other result, including -1 for no
        // selection, means the box holds an address, which is read as text and sent with flag 1.
        int row = m_serverCombo.GetCurSel();
        if (row == ROW_CLIENT || row == ROW_SERVER) {
            m_chosenFlag = row == ROW_SERVER ? 1 : 0;
            return;
        }
        char text[SERVER_LIMIT + 1] = {};
        m_serverCombo.GetText(text, sizeof text);
        m_chosenServer = text;
        m_chosenFlag = 1;
    } else if (m_application.m_type == EXTERNAL_SERVER_EXTENSION) {
        // An extension has no fixed rows, so even row 0 is a server and the text is read whichever
        // row is selected.
        char text[SERVER_LIMIT + 1] = {};
        m_serverCombo.GetText(text, sizeof text);
        m_chosenServer = text;
        m_chosenFlag = 1;
    }
}

// ChooseServer must run before the request is built, since it fills the server and flag passed on.
// The mode reaches only the base; the request itself has no use for it.
void BCSendExternalDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    BCSendDialog::Send(contact, mode, flags);
    ChooseServer();
    const BCPtrArray* parameters = m_application.m_type == EXTERNAL_SERVER_EXTENSION ? m_parameters : nullptr;
    int sequence = SendPeerExternalRequest(contact, m_text, m_application, parameters, m_chosenServer, m_chosenFlag,
                                           uint32_t(m_windowKind), flags, this, EVENT_EXTERNAL);
    TakeSequence(sequence);
}

BCEvent* BCSendExternalDialog::CreateEvent()
{
    // The chosen server and flag are set only by ChooseServer, so it runs here too and the event
    // does not depend on an earlier Send.
    ChooseServer();
    const BCPtrArray* parameters = m_application.m_type == EXTERNAL_SERVER_EXTENSION ? m_parameters : nullptr;
    return new BCExternalRequestEvent(EVENT_EXTERNAL, m_contact->GetUin(), m_text, m_application, parameters,
                                      m_chosenServer, m_chosenFlag);
}

// Looks up the owner's own definition and uses the answer only for the server text or the address.
// A missing definition, or a server text that CleanAddressValue reduces to nothing, returns false
// before anything starts.
bool BCSendExternalDialog::LaunchOwnSide(const BCExternalRequestEvent& answer)
{
    // Only the owner's own definition is ever started.
    const BCExternalApp* own = g_externalApps.Find(m_application);
    if (!own)
        return false;
    const char* server = answer.m_serverText ? answer.m_serverText : "";
    switch (own->m_type) {
    case EXTERNAL_SERVER_EXTENSION:
        if (CleanAddressValue(server).empty())
            return false;
        return RunExternalWithFile(m_contact, own->m_commandLine, own->m_extension, server, m_parameters) > 0;
    case EXTERNAL_CLIENT_SERVER:
        // A peer's address reaches a command line only when it is one.
        if (!*server || CleanAddressValue(server).empty())
            return false;
        // The last argument is the reverse of the chosen flag: "I Am The Server" (1) passes 0 and
        // "I Am The Client" (0) passes 1. A typed address also has flag 1 and so passes 0.
        return own->Launch(m_contact, server, m_chosenFlag ? 0 : 1) > 0;
    default: {
        // When the answer's m_ip equals the owner's, m_realIp is used instead and the client flag
        // is 1. With different addresses m_ip is used, and the flag is 1 only for connection type
        // 4.
        bool sameAddress = g_owner && answer.m_ip == g_owner->m_ip;
        uint32_t address = sameAddress ? answer.m_realIp : answer.m_ip;
        int clientFlag = sameAddress || answer.m_connectionType == 4 ? 1 : 0;
        return own->LaunchForAddress(m_contact, address, clientFlag) > 0;
    }
    }
}

void BCSendExternalDialog::OnPeerAccepted(BCEvent* answer)
{
    RestoreIfMinimised();
    if (answer->m_outcome == 2) {
        ShowMessageText("User doesn't have that program", "User Answer:", MB_ICONEXCLAMATION, this);
        return;
    }
    // An answer of another event type makes the cast null and ends in the same message as a failed
    // launch.
    auto* external = dynamic_cast<BCExternalRequestEvent*>(answer);
    if (!external || !LaunchOwnSide(*external))
        ShowMessageText("Can't launch external application", nullptr, MB_ICONHAND, this);
}

void BCSendExternalDialog::OnMoreOptions()
{
    if (!m_parameters)
        return;
    BCExternalParamsDialog options(m_contact, &m_application, m_parameters, true, this);
    RunSubDialog(options);
    // A close that arrived while the options were open was left pending. Posting it lets this
    // handler return before the dialog goes away.
    if (CloseDeferred())
        PostMessage(B_MSG_CLOSE_WINDOW);
}

void BCSendExternalDialog::OnClose()
{
    // Read before the base handler runs, so that a close beginning in this call can be told from
    // one already under way.
    bool wasClosing = m_closing != 0;
    BCSendDialog::OnClose();
    // Asked and kept, or already on its way: nothing more.
    if (wasClosing || !m_closing || IsModal() || !m_hWnd)
        return;
    CloseUserWindowKind(m_contact, m_windowKind);
}
