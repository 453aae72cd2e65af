// The file request page: save into the default or a chosen folder after a
// check of its free space, or refuse; with "Save User File" each sender's
// files go into a folder of its own under the default one.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPeerRequestPage.h"
#include "BCSocketsProxy.h"
#include "BCWarningDialog.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "EventTextParts.h"
#include "MessageBoxes.h"
#include "TextHelpers.h"
#include <shlobj.h>

namespace {
// Shows a file request and settles it with a reply. ShowEvent fills the fields and works out
// m_saveFolder; OnSave and OnSaveAs pass a folder to SaveInto, which checks the room, has the
// receive prepared and replies with its port. The outcome and FinishRequest follow the reply, and
// OnLeave refuses what is still unanswered. The space check runs through g_freeSpace, which
// SetFreeSpaceQuery can replace.
constexpr UINT kFileHelp = 62;
constexpr int kTipLimit = 79;
constexpr UINT kWarningTitle = 61592;
constexpr UINT kWarningText = 61593;

const char* DefaultFolder()
{
    return g_owner && g_owner->m_preferences.m_defaultFileDir ? g_owner->m_preferences.m_defaultFileDir : "";
}

// 64 bits: a product of 32-bit counts would overflow beyond 4 GiB.
bool AskVolume(const char* folder, uint64_t* bytes)
{
    ULARGE_INTEGER available{}, total{}, free{};
    // The first value is what the calling user may still write, which a quota can make smaller
    // than the free space of the volume.
    if (!::GetDiskFreeSpaceExA(folder, &available, &total, &free))
        return false;
    *bytes = available.QuadPart;
    return true;
}

BCFreeSpaceQuery g_freeSpace = AskVolume;

// A folder whose volume cannot be asked counts as large enough.
bool HasRoomFor(const char* folder, uint32_t bytes)
{
    uint64_t available = 0;
    // An exact fit passes: 5000 bytes available take a file of 5000, 4999 do not.
    return !g_freeSpace(folder, &available) || available >= bytes;
}

BCFileRequestEvent* AsFile(BCEvent* event) { return dynamic_cast<BCFileRequestEvent*>(event); }
} // namespace

// Null puts AskVolume back, so that HasRoomFor can call the pointer without a test.
void SetFreeSpaceQuery(BCFreeSpaceQuery query) { g_freeSpace = query ? query : AskVolume; }

BEGIN_MESSAGE_MAP(BCFileRequestPage, BCPeerRequestPage)
    ON_BN_CLICKED(IDC_FILE_SAVE, OnSave)
    ON_BN_CLICKED(IDC_FILE_SAVE_AS, OnSaveAs)
    ON_BN_CLICKED(IDC_FILE_REFUSE, OnRefuse)
    ON_MESSAGE(BC_MSG_REGISTER_REPLY, OnFileWarning)
END_MESSAGE_MAP()

BCFileRequestPage::BCFileRequestPage(BCContact* shown, CWnd* viewer)
    : BCPeerRequestPage(shown, IDD_PAGE_FILE, kFileHelp, viewer)
{
}

BOOL BCFileRequestPage::OnInitDialog()
{
    BCPeerRequestPage::OnInitDialog();
    m_saveFolder = DefaultFolder();
    m_firstShow = 1;
    CString tip = "Save Path: " + m_saveFolder;
    // The prefix takes 11 of the 79 characters, which leaves 68 for the path.
    if (tip.GetLength() > kTipLimit)
        tip = tip.Left(kTipLimit);
    if (m_toolTip.Create(this))
        m_toolTip.AddTool(GetDlgItem(IDC_FILE_SAVE), tip);
    return TRUE;
}

void BCFileRequestPage::DisableButtons()
{
    Enable(IDC_FILE_SAVE, false);
    Enable(IDC_FILE_SAVE_AS, false);
    Enable(IDC_FILE_REFUSE, false);
}

void BCFileRequestPage::ShowEvent(BCEvent* event)
{
    BCPeerRequestPage::ShowEvent(event);
    BCFileRequestEvent* file = AsFile(event);
    char size[32] = {};
    SetDlgItemText(IDC_FILE_DESCRIPTION, event && event->GetText() ? event->GetText() : "");
    SetDlgItemText(IDC_FILE_NAME, file && file->m_fileName ? file->m_fileName : "");
    SetDlgItemText(IDC_FILE_SIZE, FormatByteSize(file ? file->m_totalSize : 0, size));
    if (!event || ReportIfAnswered(event)) {
        DisableButtons();
    } else {
        Enable(IDC_FILE_SAVE, true);
        Enable(IDC_FILE_SAVE_AS, true);
        Enable(IDC_FILE_REFUSE, true);
        // Posted, so that the modal warning starts after ShowEvent has returned and the viewer can
        // place the page first.
        if (g_owner && g_owner->m_preferences.GetWarning(WARN_FILE_TRANSFER))
            PostMessage(BC_MSG_REGISTER_REPLY);
    }
    // The sender's own folder is made inside the default one, which stays
    // the default: a second sender's folder never nests in the first's.
    m_saveFolder = DefaultFolder();
    if (g_owner && g_owner->m_preferences.m_saveUserFile && m_firstShow && !m_saveFolder.IsEmpty()) {
        std::string name = UserFolderName(m_owner);
        if (!name.empty()) {
            CString folder = m_saveFolder;
            // Joins with one backslash: "C:\Recv" and "Bob" give "C:\Recv\Bob", and a default that
            // already ends in a backslash gets no second one. If the folder cannot be made and
            // does not exist yet, the default folder stays.
            if (folder.Right(1) != "\\")
                folder += "\\";
            folder += name.c_str();
            if (::CreateDirectoryA(folder, nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
                m_saveFolder = folder;
        }
    }
    m_firstShow = 0;
}

LRESULT BCFileRequestPage::OnFileWarning(WPARAM, LPARAM)
{
    if (!g_owner)
        return 0;
    BCWarningDialog warning(g_owner, kWarningTitle, kWarningText, -1, kFileHelp, FALSE, TRUE, this);
    // A ticked box turns the warning off (0), an unticked one leaves it on (1). g_owner is tested
    // again because the dialog ran a message loop.
    if (RunSubDialog(warning) == IDOK && g_owner)
        g_owner->m_preferences.SetFileTransferWarning(warning.GetCheckState() ? 0 : 1);
    CloseIfPending();
    return 0;
}

void BCFileRequestPage::SendAnswer(uint32_t status, const char* text)
{
    if (BCSocketsProxy* sockets = CoreLinks().SocketsProxy())
        if (m_event)
            sockets->SendFileReply(m_event->m_uin, text, status, Sequence(), 0);
}

bool BCFileRequestPage::SaveInto(const char* folder)
{
    BCFileRequestEvent* file = AsFile(m_event);
    if (!file)
        return false;
    // Too little room sends nothing and leaves the request unanswered, so the user can choose
    // another folder.
    if (!HasRoomFor(folder, file->m_totalSize)) {
        ShowResourceMessage(61403, 61404, MB_ICONSTOP, this);
        return false;
    }
    auto port = int32_t(CoreLinks().PrepareFileReceive(m_owner, m_event, folder, false));
    BCSocketsProxy* sockets = CoreLinks().SocketsProxy();
    // A positive result is the port that goes to the sender in the reply. Zero or a negative one
    // is a failure: the sender gets status 1, and -2 selects a message of its own. The method
    // still returns true then, as the request has been answered.
    if (port > 0) {
        if (sockets)
            sockets->SendFileReply(m_event->m_uin, "", 0, Sequence(), uint32_t(port));
        SetOutcome(0);
        file->SetFileName(folder);
        m_savePath = folder;
    } else {
        if (sockets)
            sockets->SendFileReply(m_event->m_uin, "", 1, Sequence(), 0);
        SetOutcome(1);
        ShowResourceMessage(port == -2 ? 61505 : 61262, 0, MB_ICONSTOP, this);
    }
    FinishRequest();
    return true;
}

void BCFileRequestPage::OnSave() { SaveInto(m_saveFolder); }

void BCFileRequestPage::OnSaveAs()
{
    BROWSEINFOA browse{};
    char chosen[MAX_PATH] = {};
    browse.hwndOwner = m_hWnd;
    browse.pszDisplayName = chosen;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST list = ::SHBrowseForFolderA(&browse);
    if (!list)
        return;
    // Replaces the display name in the buffer with the full path; the item list is the caller's to
    // free.
    bool got = ::SHGetPathFromIDListA(list, chosen) != FALSE;
    ::CoTaskMemFree(list);
    // A waiting close wins over the chosen folder: it goes to the viewer and nothing is saved.
    if (got && !CloseIfPending())
        SaveInto(chosen);
}

void BCFileRequestPage::OnLeave()
{
    if (!m_event || m_event->m_outcome != OUTCOME_UNANSWERED)
        return;
    SendAnswer(1, "");
    SetOutcome(1);
}
