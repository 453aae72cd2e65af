// The external-application request page. Only a definition of the owner's
// own list is ever started: a request's paths, command lines, extension
// and format never run and never enter that list. Without a matching
// definition Accept waits until the owner picks his program.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPeerRequestPage.h"
#include "BCSocketsProxy.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "PrefsEditors.h"
#include "SharedGdiResources.h"

namespace {
// Answers a request to start an application together with the sender. Three things carry its
// state: m_event is the request, m_local points to a matching entry of g_externalApps that the
// page does not own, and m_copy is the page's own working copy. ShowEvent sets all of them, and
// name, location and icon are drawn from m_copy; browsing, typing or editing changes that copy and
// can enable Accept. OnAccept writes the copy into the list, launches the program and replies.
constexpr UINT kExternalHelp = 69;
constexpr int kBrowseImage = 40;
constexpr int32_t kViaProxy = 4;

// Null both for a null event and for one of another kind, so callers need a single test.
BCExternalRequestEvent* AsExternal(BCEvent* event) { return dynamic_cast<BCExternalRequestEvent*>(event); }
bool HasText(const char* text) { return text && *text; }
} // namespace

BEGIN_MESSAGE_MAP(BCExternalRequestPage, BCPeerRequestPage)
    ON_BN_CLICKED(IDC_EXT_ACCEPT, OnAccept)
    ON_BN_CLICKED(IDC_EXT_MISSING, OnMissing)
    ON_BN_CLICKED(IDC_EXT_REFUSE, OnRefuse)
    ON_BN_CLICKED(IDC_EXT_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_EXT_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_EXT_MORE, OnMoreOptions)
END_MESSAGE_MAP()

BCExternalRequestPage::BCExternalRequestPage(BCContact* shown, CWnd* viewer)
    : BCPeerRequestPage(shown, IDD_PAGE_EXTERNAL, kExternalHelp, viewer)
{
}

BCExternalRequestPage::~BCExternalRequestPage() { delete m_copy; }

BOOL BCExternalRequestPage::OnInitDialog()
{
    BCPeerRequestPage::OnInitDialog();
    m_browse.SubclassDlgItem(IDC_EXT_BROWSE, this);
    m_browse.SetImage(0, GetSharedImageList(), kBrowseImage);
    m_icon.SubclassDlgItem(IDC_EXT_ICON, this);
    return TRUE;
}

void BCExternalRequestPage::DisableButtons()
{
    Enable(IDC_EXT_ACCEPT, false);
    Enable(IDC_EXT_MISSING, false);
    Enable(IDC_EXT_REFUSE, false);
}

void BCExternalRequestPage::FinishRequest()
{
    BCPeerRequestPage::FinishRequest();
    // With m_copy gone, OnAccept, OnEdit and OnMoreOptions return at their first test, so a
    // finished request cannot be accepted a second time.
    delete m_copy;
    m_copy = nullptr;
}

// Decides which half of a client/server definition this side uses: the client path when the sender
// is the server, the server path otherwise. False without a request.
bool BCExternalRequestPage::SenderIsServer() const
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    return request && request->m_flag;
}

void BCExternalRequestPage::ShowIcon()
{
    HICON icon = nullptr;
    // The server icon is used when the sender is not the server and such an icon exists; otherwise
    // the client icon, and without an icon the control is hidden.
    if (m_copy)
        icon = SenderIsServer() || !m_copy->m_serverIcon ? m_copy->m_clientIcon : m_copy->m_serverIcon;
    m_icon.SetIcon(icon);
    m_icon.ShowWindow(icon ? SW_SHOW : SW_HIDE);
}

void BCExternalRequestPage::ShowEvent(BCEvent* event)
{
    BCPeerRequestPage::ShowEvent(event);
    BCExternalRequestEvent* request = AsExternal(event);
    // The page may be reused for the next request: the old copy is freed and m_ownerPicked is
    // reset, so a program picked for one request does not unlock Accept for another.
    delete m_copy;
    m_copy = nullptr;
    m_local = nullptr;
    m_ownerPicked = false;
    if (!request) {
        DisableButtons();
        return;
    }
    int32_t type = request->m_applicationType;
    const char* text = request->GetText() ? request->GetText() : "";
    CString shown;
    // A client/server request with a server text shows that text; without one it tells the owner
    // his role, so an unset m_flag gives "You Are Server". The sender's text is passed as an
    // argument, not as the format, so percent signs in it stay plain characters.
    if ((type == EXTERNAL_CLIENT_SERVER && HasText(request->m_serverText)) || type == EXTERNAL_SERVER_EXTENSION)
        shown.Format("Server: %s\r\n%s", request->m_serverText ? request->m_serverText : "", text);
    else if (type == EXTERNAL_CLIENT_SERVER)
        shown.Format(SenderIsServer() ? "You Are Client\r\n%s" : "You Are Server\r\n%s", text);
    else
        shown = text;
    SetDlgItemText(IDC_EXT_TEXT, shown);

    // The request's description only finds the owner's own definition.
    BCExternalApp described(type, request->m_applicationName, nullptr, nullptr, request->m_extension, request->m_path,
                            request->m_serverPath, nullptr, -1);
    m_local = g_externalApps.Find(described);
    // The second, looser search goes by type and name alone, for an entry that the full
    // description did not find.
    if (!m_local)
        m_local = g_externalApps.FindByName(type, request->m_applicationName);
    // Without an entry of the owner's the copy starts with type and name alone; the extension and
    // paths used for the search are left out of it.
    m_copy = m_local ? new BCExternalApp(*m_local)
                     : new BCExternalApp(type, request->m_applicationName, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, -1);
    // The request's parameters are only shown: its values as the choices.
    if (!m_local && request->m_parameters)
        m_copy->SetParameters(*request->m_parameters);
    bool named = type == EXTERNAL_EXTENSION || type == EXTERNAL_SERVER_EXTENSION;
    Show(IDC_EXT_NAME, named);
    Show(IDC_EXT_NAME_EDIT, !named);
    Show(IDC_EXT_LOCATION, !named);
    Show(IDC_EXT_LOCATION_LABEL, !named);
    Show(IDC_EXT_BROWSE, !named);
    Show(IDC_EXT_EDIT, !named);
    Show(IDC_EXT_MORE, type == EXTERNAL_SERVER_EXTENSION);
    ShowDefinition();
    if (ReportIfAnswered(event)) {
        DisableButtons();
        return;
    }
    Enable(IDC_EXT_ACCEPT, m_local != nullptr);
    Enable(IDC_EXT_MISSING, true);
    Enable(IDC_EXT_REFUSE, true);
}

void BCExternalRequestPage::ShowDefinition()
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    if (!m_copy || !request)
        return;
    int32_t type = request->m_applicationType;
    bool named = type == EXTERNAL_EXTENSION || type == EXTERNAL_SERVER_EXTENSION;
    SetDlgItemText(named ? IDC_EXT_NAME : IDC_EXT_NAME_EDIT, m_copy->m_name ? m_copy->m_name : "");
    // Must pick the same side as serverSide in ApplyPath, or the field would show a path other
    // than the one just set.
    const char* location = type == EXTERNAL_CLIENT_SERVER && !SenderIsServer() ? m_copy->m_serverPath : m_copy->m_path;
    SetDlgItemText(IDC_EXT_LOCATION, location ? location : "");
    ShowIcon();
}

// Takes a program the owner chose by browsing or typing. For a client/server request whose sender
// is not the server, serverSide is 1 and the path becomes the server path; in other cases it is 0.
// The icon is loaded after the path is set, so that it belongs to the new program. An empty path
// changes nothing.
void BCExternalRequestPage::ApplyPath(const char* path)
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    if (!m_copy || !request || !HasText(path))
        return;
    SetDlgItemText(IDC_EXT_LOCATION, path);
    int serverSide = request->m_applicationType == EXTERNAL_CLIENT_SERVER && !SenderIsServer() ? 1 : 0;
    m_copy->SetPath(path, serverSide);
    m_copy->LoadIcon();
    ShowIcon();
    m_ownerPicked = true;
    // The owner's own program: Accept may start it.
    if (request->m_applicationType != EXTERNAL_EXTENSION && request->m_applicationType != EXTERNAL_SERVER_EXTENSION)
        Enable(IDC_EXT_ACCEPT, m_event->m_outcome == OUTCOME_UNANSWERED);
}

void BCExternalRequestPage::OnBrowse()
{
    CString start;
    GetDlgItemText(IDC_EXT_LOCATION, start);
    DWORD attributes = ::GetFileAttributesA(start);
    bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    CFileDialog dialog(TRUE, nullptr, isFile ? (const char*)start : nullptr,
                       OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       "Executeable Files (*.exe)|*.exe||", this);
    if (dialog.DoModal() == IDOK)
        ApplyPath(dialog.GetPathName());
}

// Enter in the page takes the typed path. The base OnOK is not called, since CDialog's would end
// the dialog.
void BCExternalRequestPage::OnOK()
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    if (!request || request->m_applicationType == EXTERNAL_EXTENSION)
        return;
    CString path;
    GetDlgItemText(IDC_EXT_LOCATION, path);
    ApplyPath(path);
}

void BCExternalRequestPage::OnEdit()
{
    if (!m_copy)
        return;
    BCExternalEditDialog editor(m_owner, m_copy, this);
    INT_PTR answer = RunSubDialog(editor);
    // CloseIfPending comes first, so that a waiting close is passed on whatever the answer was.
    // The editor works on m_copy itself, so OK needs nothing copied back.
    if (CloseIfPending() || answer != IDOK)
        return;
    ShowDefinition();
    // What the owner set in the editor is his own program.
    const char* program = SenderIsServer() || AsExternal(m_event)->m_applicationType != EXTERNAL_CLIENT_SERVER
                              ? m_copy->m_path
                              : m_copy->m_serverPath;
    if (HasText(program)) {
        m_ownerPicked = true;
        Enable(IDC_EXT_ACCEPT, m_event->m_outcome == OUTCOME_UNANSWERED);
    }
}

void BCExternalRequestPage::OnMoreOptions()
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    if (!m_copy || !request)
        return;
    // Only what the sender let the other side change can be chosen.
    BCPtrArray none;
    BCExternalParamsDialog options(m_owner, m_copy, request->m_parameters ? request->m_parameters : &none, false, this);
    RunSubDialog(options);
    CloseIfPending();
}

void BCExternalRequestPage::SendAnswer(uint32_t status, const char* text)
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    BCSocketsProxy* sockets = CoreLinks().SocketsProxy();
    if (!request || !sockets)
        return;
    const char* name = status == 4 && request->m_applicationName ? request->m_applicationName : "";
    sockets->SendExternalReply(request->m_uin, text, name, status, Sequence(),
                               request->m_serverText ? request->m_serverText : "", request->m_externalValue,
                               EVENT_EXTERNAL);
}

void BCExternalRequestPage::OnAccept()
{
    BCExternalRequestEvent* request = AsExternal(m_event);
    // Without a definition of his own, Accept waits for the owner's program.
    if (!request || !m_copy || (!m_local && !m_ownerPicked))
        return;
    // The page's copy joins the owner's list only with the owner's own
    // program in it: nothing of the request's is kept.
    BCExternalApp* listed = const_cast<BCExternalApp*>(m_local);
    bool added = false;
    if (!listed) {
        listed = new BCExternalApp(*m_copy);
        g_externalApps.Add(listed);
        added = true;
    } else {
        listed->SetPath(m_copy->m_path, 0);
        listed->SetPath(m_copy->m_serverPath, 1);
        listed->SetCommandLine(m_copy->m_commandLine, 0);
        listed->SetCommandLine(m_copy->m_serverCommandLine, 1);
        listed->SetName(m_copy->m_name);
        listed->LoadIcon();
    }
    int32_t type = request->m_applicationType;
    int launched = 0;
    if (type == EXTERNAL_SERVER_EXTENSION) {
        launched = RunExternalWithFile(m_owner, listed->m_commandLine, listed->m_extension, request->m_serverText,
                                       request->m_parameters);
    } else if (type == EXTERNAL_CLIENT_SERVER && HasText(request->m_serverText)) {
        launched = listed->Launch(m_owner, request->m_serverText, 1);
    } else {
        uint32_t ownIp = g_owner ? g_owner->m_ip : 0;
        bool sameAddress = request->m_ip == ownIp;
        // When the sender's m_ip equals the owner's, that address would lead back to the owner's
        // own side, so m_realIp is used. The flag passed on follows m_flag for client/server; for
        // other types it is 0 with a shared address, without g_owner or with connection type 4,
        // and 1 otherwise.
        uint32_t address = sameAddress ? request->m_realIp : request->m_ip;
        int clientFlag = type == EXTERNAL_CLIENT_SERVER ? (request->m_flag ? 1 : 0)
                         : sameAddress                  ? 0
                                                        : (g_owner && g_owner->m_connectionType != kViaProxy ? 1 : 0);
        launched = listed->LaunchForAddress(m_owner, address, clientFlag);
    }
    if (!launched) {
        if (added) {
            // Takes the new entry back out. This relies on Add appending at the end and must run
            // before the delete, so that the list does not hold a freed pointer.
            g_externalApps.RemoveAt(g_externalApps.GetCount() - 1);
            delete listed;
        }
        ShowMessageText("Can't launch external application", nullptr, MB_ICONSTOP, this);
        return;
    }
    // From here the launch has succeeded: the list is saved and the sender is told status 0,
    // neither of which happens after a failed one.
    g_externalApps.Save();
    m_local = listed;
    if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
        sockets->SendExternalReply(request->m_uin, "", listed->m_name ? listed->m_name : "", 0, Sequence(),
                                   request->m_serverText ? request->m_serverText : "", request->m_externalValue,
                                   EVENT_EXTERNAL);
    SetOutcome(0);
    FinishRequest();
}

void BCExternalRequestPage::OnMissing()
{
    SendAnswer(2, "");
    SetOutcome(2);
    FinishRequest();
}

void BCExternalRequestPage::OnLeave()
{
    // Leaving without an answer counts as a refusal, status 1; the outcome test keeps a second
    // reply from following an earlier one.
    if (m_event && m_event->m_outcome == OUTCOME_UNANSWERED) {
        SendAnswer(1, "");
        SetOutcome(1);
    }
    delete m_copy;
    m_copy = nullptr;
}
