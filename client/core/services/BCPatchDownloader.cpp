// The patch download's window: the update server's lookup, the command
// connection, the data connection it arranges, and the reports to the
// patch dialog.
#include "BCPatchDownloader.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "TextHelpers.h"
#include "SafeFileName.h"
#include <cstring>
#include <vector>

namespace {

// Runs one download attempt at a time as a chain of window messages. StartDownload readies the
// control socket and either connects at once or waits for the lookup's answer; a transfer command
// message later brings the data address, on which OnSocketEvent opens the file, requests it and
// connects. Status and progress go to the dialog through ToParent, which lets the first failure
// out and mutes everything after it until the next StartDownload.
bool HoldsLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

// The last part of a path, cleaned into a name that stays in its folder.
std::string CleanBaseName(const char* local)
{
    const char* base = local;
    for (const char* p = local; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    std::vector<char> stripped(strlen(base) + 1);
    StripInvalidFileChars(base, stripped.data());
    std::vector<char> safe(stripped.size() + 1);
    if (!MakeSafeFileName(stripped.data(), safe.data(), int(safe.size())))
        return std::string();
    return safe.data();
}

} // namespace

BCPatchDownloader::BCPatchDownloader(const BCNetSettings& owner, const char* folder)
    : m_owner(owner), m_folder(folder ? folder : "")
{
}

BCPatchDownloader::~BCPatchDownloader()
{
    CancelLookup();
    // The data socket uses settings that the control socket owns, so it has to go first.
    DeleteData();
    delete m_control;
    m_control = nullptr;
}

BOOL BCPatchDownloader::Create(CWnd* parent)
{
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0, parent ? parent->GetSafeHwnd() : nullptr,
                    nullptr);
}

int BCPatchDownloader::OnCreate()
{
    auto* address = new BCPeerAddress;
    address->m_uin = m_owner.m_uin;
    address->m_connectionType = 0;
    // The socket takes over the settings it is given, hence a copy; m_owner stays with the window
    // for later use.
    m_control = new BCFtpControlSocket(GetSafeHwnd(), new BCNetSettings(m_owner), address);
    return 0;
}

LRESULT BCPatchDownloader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (BCSocketWnd::WindowProc(message, wParam, lParam) == -1)
            return -1;
        return OnCreate();
    case B_MSG_SERVER_LOOKUP:
        OnHostResolved(wParam, lParam);
        return 0;
    case B_WM_TRANSFER_COMMAND:
        return OnSocketEvent(wParam, lParam);
    case B_MSG_PATCH_PROGRESS:
        if (m_failed)
            return 0;
        // The data socket posts its last progress message just before it closes the file and takes
        // the digest. By the time the message is handled here the digest is ready, and it is
        // stored before the dialog hears of the last bytes.
        if (m_data && m_data->IsComplete())
            m_digest = m_data->GetDigest();
        ToParent(message, wParam, lParam);
        return 0;
    case B_MSG_PATCH_STATUS:
        ToParent(message, wParam, lParam);
        return 0;
    case B_MSG_CONNECTION_REPORT:
        return 0; // the sockets are the window's own
    default:
        return BCSocketWnd::WindowProc(message, wParam, lParam);
    }
}

void BCPatchDownloader::ToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    // One failure ends the attempt: the other connection's echo of it
    // (a data port closed after a refusal) is not news to the dialog.
    if (m_failed)
        return;
    if (message == B_MSG_PATCH_STATUS && wParam != BC_PATCH_OK) {
        // Set before the failure is posted, and the digest goes with it, so a dialog that asks
        // after a failure finds no digest to compare.
        m_failed = true;
        m_digest.clear();
    }
    ::PostMessageA(::GetParent(GetSafeHwnd()), message, wParam, lParam);
}

void BCPatchDownloader::CancelLookup()
{
    if (m_lookup)
        g_winsock.WSACancelAsyncRequest(m_lookup);
    // With the handle cleared, an answer already waiting in the queue no longer matches and
    // OnHostResolved drops it.
    m_lookup = nullptr;
}

void BCPatchDownloader::DeleteData()
{
    if (!m_data)
        return;
    m_data->Reset();
    // The destructor removes a file that is not complete, so this also ends a broken-off transfer
    // on disk; a complete file stays.
    delete m_data;
    m_data = nullptr;
}

int BCPatchDownloader::StartDownload(const char* host, const char* remoteFile, const char* localFile,
                                     uint32_t expectedSize)
{
    CancelLookup();
    if (!m_control || !host || !*host || !remoteFile || !*remoteFile || HoldsLineBreak(remoteFile) || !localFile
        || expectedSize == 0)
        return 0;
    const std::string base = CleanBaseName(localFile);
    if (base.empty())
        return 0;
    m_localPath = m_folder.empty() ? base : m_folder + "\\" + base;
    m_remoteFile = remoteFile;
    m_expectedSize = expectedSize;
    m_digest.clear();
    // Opens ToParent again for the new attempt.
    m_failed = false;
    DeleteData();
    m_control->Reset();
    if (!m_control->Create(0))
        return 0;
    // A dotted address needs no lookup. A connect that fails on this path still returns 1, because
    // the failure reaches the dialog as a message.
    const uint32_t dotted = g_winsock.inet_addr(host);
    if (dotted != INADDR_NONE) {
        ConnectControl(dotted);
        return 1;
    }
    // Winsock fills the buffer after this call has returned, so it is a member and must outlive
    // the request; CancelLookup runs before it is used again.
    m_lookup = g_winsock.WSAAsyncGetHostByName(GetSafeHwnd(), B_MSG_SERVER_LOOKUP, host,
                                               reinterpret_cast<char*>(m_lookupBuffer), BC_LOOKUP_BUFFER_SIZE);
    return m_lookup != nullptr;
}

void BCPatchDownloader::ConnectControl(uint32_t address)
{
    BCPeerAddress* peer = m_control->GetPeerAddress();
    peer->m_port = m_controlPort;
    peer->m_secondPort = m_controlPort;
    peer->m_ip = address;
    peer->m_realIp = address;
    if (m_control->Connect(nullptr) != 0)
        ToParent(B_MSG_PATCH_STATUS, BC_PATCH_FAILED, BC_PATCH_DOWNLOAD_FAILED);
}

void BCPatchDownloader::OnHostResolved(WPARAM handle, LPARAM status)
{
    if (!m_lookup || reinterpret_cast<HANDLE>(handle) != m_lookup)
        return;
    m_lookup = nullptr;
    const auto* host = reinterpret_cast<const hostent*>(m_lookupBuffer);
    // The error is tested first, because the buffer holds a usable host entry only on success. A
    // length of 4 admits IPv4 addresses alone.
    if (WSAGETASYNCERROR(status) != 0 || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0]) {
        ToParent(B_MSG_PATCH_STATUS, BC_PATCH_FAILED, BC_PATCH_DOWNLOAD_FAILED);
        return;
    }
    uint32_t address;
    memcpy(&address, host->h_addr_list[0], 4);
    ConnectControl(address);
}

LRESULT BCPatchDownloader::OnSocketEvent(WPARAM port, LPARAM address)
{
    if (address == 0) {
        // The command connection was lost: a transfer under way is over.
        if (m_data) {
            // Read before DeleteData, which destroys the socket that knows the answer. Losing the
            // command connection after the last byte is no failure.
            const bool whole = m_data->IsComplete();
            DeleteData();
            if (!whole)
                ToParent(B_MSG_PATCH_STATUS, BC_PATCH_FAILED, BC_PATCH_DOWNLOAD_FAILED);
        }
        return 0;
    }
    DeleteData();
    auto* record = new BCPeerAddress;
    record->m_uin = m_owner.m_uin;
    record->m_ip = uint32_t(address);
    record->m_realIp = uint32_t(address);
    record->m_port = int32_t(port);
    record->m_secondPort = int32_t(port);
    record->m_connectionType = uint8_t(m_control->GetPeerConnectionType());
    record->m_version = 0;
    m_data = new BCFtpDataSocket(GetSafeHwnd(), m_control->GetSettings(), record, m_localPath.c_str(), m_expectedSize);
    // The order matters: the file and socket must exist before the server is asked to send, and
    // the request goes out before the data connection is made. Any step that fails skips the rest,
    // and DeleteData removes the file again.
    if (!m_data->OpenFile() || !m_control->SendRetrieve(m_remoteFile) || m_data->Connect(this) != 0) {
        DeleteData();
        return 0;
    }
    return 1;
}

// The window and the control socket survive, so StartDownload can be called again afterwards.
void BCPatchDownloader::Abort()
{
    CancelLookup();
    DeleteData();
    if (m_control)
        m_control->Reset();
}
