// The progress dialog: starting either side, the thread's events, the
// rate, the questions, the completion, pacing and closing.
#include "BCTransferProgressDialog.h"
#include "BCFileEntry.h"
#include "BCFileExistsDialog.h"
#include "BCFileTransferSession.h"
#include "BCTransferDoneDialog.h"
#include "ClientMessages.h"
#include "SharedGdiResources.h"
#include "TransferDialogIds.h"
#include "TransferTexts.h"
#include "ZCException.h"
#include <commctrl.h>

BEGIN_MESSAGE_MAP(BCTransferProgressDialog, BCDialog)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_MESSAGE(B_WM_CHAT_EVENT, OnChatEvent)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnTransferRate)
    ON_MESSAGE(B_MSG_SOCKETS_EVENT, OnSocketsEvent)
    ON_MESSAGE(BC_MSG_PAGE_CHECK, OnCloseSession)
    ON_MESSAGE(WM_HSCROLL, OnHScroll)
END_MESSAGE_MAP()

BCTransferProgressDialog::BCTransferProgressDialog(CWnd* parent)
    : BCDialog(nullptr, IDD_FILE_TRANSFER, GetIcon(2), BC_TRANSFER_PLACEMENT, 0, parent)
{
}

BCTransferProgressDialog::~BCTransferProgressDialog() = default;

BOOL BCTransferProgressDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    SetDlgItemText(IDC_FT_REMAINING, "N\\A");
    SetDlgItemText(IDC_FT_RATE, "N\\A");
    SendDlgItemMessage(IDC_FT_FILE_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessage(IDC_FT_BATCH_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ShowSpeed(m_speed);
    return TRUE;
}

void BCTransferProgressDialog::SetText(int id, const std::string& text) { SetDlgItemText(id, text.c_str()); }

void BCTransferProgressDialog::ShowSpeed(uint32_t speed)
{
    SendDlgItemMessage(IDC_FT_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessage(IDC_FT_SPEED, TBM_SETPOS, TRUE, LPARAM(speed));
    m_speed = speed;
}

int BCTransferProgressDialog::BeginSending(HWND coreWindow, const BCNetSettings& settings, const BCPeerAddress& peer,
                                           BCFileList* files, const char* peerName)
{
    m_coreWindow = coreWindow;
    m_peerName = peerName ? peerName : "";
    if (!files || !m_control.StartThread(m_hWnd, settings)) {
        delete files;
        return 0;
    }
    SetWindowText(TransferEstablishingCaption(m_peerName.c_str()).c_str());
    m_entries = uint32_t(files->GetCount());
    m_total = files->GetTotalBytes();
    m_directories = files->GetDirectoryCount();
    if (!m_control.SendFiles(peer, files))
        return 0;
    SetDlgItemText(IDC_FT_DIRECTORY_LABEL, "Reading From");
    SetText(IDC_FT_BATCH_BYTES, TransferDoneOfText(0, m_total));
    SetText(IDC_FT_FILE_NUMBER, TransferNumberText(0, m_entries));
    SetDlgItemText(IDC_FT_STATUS, "Listening");
    ShowSpeed(100);
    return 1;
}

int BCTransferProgressDialog::BeginReceiving(HWND coreWindow, const BCNetSettings& settings, const char* directory,
                                             const char* peerName, const BCPeerAddress* requester)
{
    m_coreWindow = coreWindow;
    m_peerName = peerName ? peerName : "";
    const int port = m_control.StartThread(m_hWnd, settings);
    if (!port)
        return 0;
    m_receiving = true;
    m_receiveDirectory = directory ? directory : "";
    SetWindowText(TransferEstablishingCaption(m_peerName.c_str()).c_str());
    SetDlgItemText(IDC_FT_STATUS, "Listening");
    m_control.SetReceiveDirectory(m_receiveDirectory.c_str());
    if (requester)
        m_control.ExpectPeer(requester->m_uin, requester->m_ip, requester->m_realIp, requester->m_connectionType);
    ShowSpeed(100);
    return port;
}

int BCTransferProgressDialog::Percent() const { return m_total ? int(m_done * 100 / m_total) : 0; }

void BCTransferProgressDialog::UpdateCaption()
{
    SetWindowText(TransferCaption(m_minimised, Percent(), m_receiving, m_peerName.c_str()).c_str());
}

// ---- Events of the thread

LRESULT BCTransferProgressDialog::OnChatEvent(WPARAM wParam, LPARAM lParam)
{
    OnThreadEvent(wParam, lParam);
    return 0;
}

void BCTransferProgressDialog::OnThreadEvent(WPARAM code, LPARAM value)
{
    // What the thread handed over is ours even when it is no longer shown.
    if (m_ended) {
        if (code == BC_FT_EV_NICKNAME)
            delete[] reinterpret_cast<char*>(value);
        if (code == BC_FT_EV_QUESTION)
            delete reinterpret_cast<BCProtocolPacket*>(value);
        return;
    }
    switch (int(code)) {
    case BC_FT_EV_CONNECTED:
        SetDlgItemText(IDC_FT_STATUS, "Initiating");
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FT_SKIP), TRUE);
        return;
    case BC_FT_EV_ENTRY_COUNT:
        m_entries = uint32_t(value);
        SetText(IDC_FT_FILE_NUMBER, TransferNumberText(0, m_entries));
        return;
    case BC_FT_EV_FILE_NUMBER:
        m_fileNumber = uint32_t(value);
        SetText(IDC_FT_FILE_NUMBER, TransferNumberText(m_fileNumber, m_entries));
        return;
    case BC_FT_EV_TOTAL_BYTES:
        m_total = uint32_t(value);
        SetText(IDC_FT_BATCH_BYTES, TransferDoneOfText(0, m_total));
        return;
    case BC_FT_EV_SPEED: {
        const uint32_t speed = uint32_t(value) > 100 ? 100 : uint32_t(value);
        const uint32_t before = m_speed;
        ShowSpeed(speed);
        if (speed == 0)
            SetDlgItemText(IDC_FT_STATUS, "Paused");
        else if (before == 0)
            SetDlgItemText(IDC_FT_STATUS, m_receiving ? "Receiving" : "Sending");
        return;
    }
    case BC_FT_EV_NICKNAME: {
        char* name = reinterpret_cast<char*>(value);
        if (name)
            m_peerName = name;
        delete[] name;
        UpdateCaption();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FT_SKIP), TRUE);
        return;
    }
    case BC_FT_EV_WAITING:
        SetDlgItemText(IDC_FT_STATUS, "User Response");
        m_waiting = true;
        return;
    case BC_FT_EV_ENTRY: {
        const auto* entry = reinterpret_cast<const BCFileEntry*>(value);
        if (!entry)
            return;
        SetDlgItemText(IDC_FT_FILE_NAME, entry->GetName());
        std::string directory;
        if (m_receiving)
            directory = m_receiveDirectory + entry->GetSubDirectory();
        else
            directory = std::string(entry->GetDirectory()) + entry->GetSubDirectory();
        if (!entry->IsDirectory() && !m_singleFileKept) {
            m_singleFileKept = true;
            if (m_receiving) {
                m_singleFile = m_receiveDirectory;
                if (!m_singleFile.empty() && m_singleFile.back() != '\\')
                    m_singleFile += '\\';
                if (*entry->GetSubDirectory())
                    m_singleFile += std::string(entry->GetSubDirectory()) + "\\";
                m_singleFile += entry->GetName();
            } else {
                char path[MAX_PATH * 2];
                m_singleFile = entry->GetFullPath(path, sizeof path) ? path : "";
            }
        }
        m_fileSize = entry->m_size == 0xFFFFFFFF ? 0 : entry->m_size;
        SetText(IDC_FT_DIRECTORY, directory);
        SendDlgItemMessage(IDC_FT_FILE_PROGRESS, PBM_SETPOS, 0, 0);
        SetText(IDC_FT_FILE_BYTES, TransferDoneOfText(0, m_fileSize));
        return;
    }
    case BC_FT_EV_RECEIVING:
    case BC_FT_EV_SENDING:
        SetDlgItemText(IDC_FT_STATUS, m_speed == 0 ? "Paused" : code == BC_FT_EV_RECEIVING ? "Receiving" : "Sending");
        m_waiting = false;
        return;
    case BC_FT_EV_BYTES_DONE: {
        const uint64_t done = uint32_t(value);
        if (!m_total || done == m_done)
            return;
        m_done = done;
        const int percent = Percent();
        if (percent != m_batchPercent) {
            m_batchPercent = percent;
            SendDlgItemMessage(IDC_FT_BATCH_PROGRESS, PBM_SETPOS, WPARAM(percent), 0);
        }
        SetText(IDC_FT_BATCH_BYTES, TransferDoneOfText(m_done, m_total));
        if (m_minimised)
            UpdateCaption();
        return;
    }
    case BC_FT_EV_FILE_BYTES:
        if (!m_fileSize)
            return;
        SendDlgItemMessage(IDC_FT_FILE_PROGRESS, PBM_SETPOS, WPARAM(uint64_t(uint32_t(value)) * 100 / m_fileSize), 0);
        SetText(IDC_FT_FILE_BYTES, TransferDoneOfText(uint32_t(value), m_fileSize));
        return;
    case BC_FT_EV_PEER_SKIPPED:
        CloseQuestion();
        return;
    case BC_FT_EV_QUESTION:
        AskFileExists(reinterpret_cast<BCProtocolPacket*>(value));
        return;
    case BC_FT_EV_DIRECTORY_COUNT:
        m_directories = uint32_t(value);
        return;
    case BC_FT_EV_COMPLETE:
        ShowCompletion(uint32_t(value));
        return;
    case BC_FT_EV_PEER_CLOSED:
        PeerClosed();
        return;
    default:
        return;
    }
}

LRESULT BCTransferProgressDialog::OnTransferRate(WPARAM wParam, LPARAM lParam)
{
    OnRate(uint64_t(wParam), uint32_t(lParam));
    return 0;
}

void BCTransferProgressDialog::OnRate(uint64_t elapsedMs, uint32_t bytesPerSecond)
{
    SetText(IDC_FT_ELAPSED, TransferTimeText(elapsedMs / 1000));
    if (bytesPerSecond == 0)
        return; // no rate yet: no remaining time either
    SetText(IDC_FT_REMAINING, TransferRemainingText(m_total, m_done, bytesPerSecond));
    SetText(IDC_FT_RATE, TransferRateText(bytesPerSecond));
}

LRESULT BCTransferProgressDialog::OnSocketsEvent(WPARAM wParam, LPARAM lParam)
{
    if (m_coreWindow)
        return ::SendMessageA(m_coreWindow, B_MSG_SOCKETS_EVENT, wParam, lParam);
    return 0;
}

// ---- Questions and completion

void BCTransferProgressDialog::RestoreIfMinimised()
{
    if (IsIconic())
        ShowWindow(SW_RESTORE);
}

void BCTransferProgressDialog::AskFileExists(BCProtocolPacket* question)
{
    if (!question)
        return;
    uint32_t number = 0, size = 0;
    int64_t modified = 0;
    char path[MAX_PATH * 2] = {};
    try {
        question->Seek(0);
        number = uint32_t(question->ReadLong());
        question->ReadString(path, sizeof path);
        size = uint32_t(question->ReadLong());
        modified = question->ReadLong();
    } catch (const ZCException&) {
        delete question;
        return;
    }
    delete question;
    if (number != m_fileNumber || m_question)
        return; // not about the file being received now
    RestoreIfMinimised();
    auto* box = new BCFileExistsDialog(path, size, modified, this);
    m_question = box;
    m_inModal = true;
    if (!box->ShowOwned(
            this, [this, box, number](INT_PTR answer) { QuestionAnswered(answer, number, box->GetChosenPath()); })) {
        delete box;
        QuestionAnswered(BC_FE_SKIP, number, std::string()); // undeliverable: skip
    }
}

void BCTransferProgressDialog::QuestionAnswered(INT_PTR answer, uint32_t number, const std::string& chosen)
{
    m_inModal = false;
    m_question = nullptr;
    if (m_closing) {
        PostMessage(BC_MSG_PAGE_CHECK);
        return;
    }
    if (answer < BC_FE_ABORT || answer > BC_FE_SAVE_AS || m_ended)
        return;
    if (answer == BC_FE_ABORT) {
        m_ended = true;
        StopTransfer();
        PostMessage(WM_CLOSE);
        return;
    }
    if (answer == BC_FE_SAVE_AS && m_entries - m_directories == 1) {
        // The file lands elsewhere: the completion offers neither.
        m_singleFile.clear();
        m_receiveDirectory.clear();
    }
    m_control.AnswerFileExists(int(answer), number, answer == BC_FE_SAVE_AS ? chosen.c_str() : nullptr);
}

void BCTransferProgressDialog::ShowCompletion(uint32_t filesDone)
{
    if (m_inModal)
        return; // one completion
    RestoreIfMinimised();
    auto* box = new BCTransferDoneDialog(m_entries, m_directories, filesDone, m_singleFile.c_str(),
                                         m_receiving ? m_receiveDirectory.c_str() : "", this);
    m_inModal = true;
    if (!box->ShowOwned(this, [this](INT_PTR) { CompletionClosed(); })) {
        delete box;
        CompletionClosed();
    }
}

void BCTransferProgressDialog::CompletionClosed()
{
    m_inModal = false;
    if (m_closing) {
        PostMessage(BC_MSG_PAGE_CHECK);
        return;
    }
    if (!m_ended) {
        m_ended = true;
        PostMessage(WM_CLOSE);
    }
}

void BCTransferProgressDialog::PeerClosed()
{
    CloseQuestion();
    RestoreIfMinimised();
    m_ended = true;
    AfxMessageBox("Other side has\nclosed the connection", MB_OK | MB_ICONEXCLAMATION);
    PostMessage(WM_CLOSE);
}

void BCTransferProgressDialog::CloseQuestion()
{
    if (m_question && m_question->GetSafeHwnd())
        m_question->SendMessage(BC_MSG_PAGE_CHECK);
}

void BCTransferProgressDialog::StopTransfer()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_control.Stop();
}

// ---- The user's controls

LRESULT BCTransferProgressDialog::OnHScroll(WPARAM, LPARAM lParam)
{
    if (HWND(lParam) != ::GetDlgItem(m_hWnd, IDC_FT_SPEED))
        return 0;
    const uint32_t speed = uint32_t(SendDlgItemMessage(IDC_FT_SPEED, TBM_GETPOS, 0, 0));
    m_control.SetSpeed(speed);
    if (!m_waiting) {
        if (speed == 0)
            SetDlgItemText(IDC_FT_STATUS, "Paused");
        else if (m_speed == 0)
            SetDlgItemText(IDC_FT_STATUS, m_receiving ? "Receiving" : "Sending");
    }
    m_speed = speed;
    return 0;
}

BOOL BCTransferProgressDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FT_SKIP) {
        m_control.SkipFile();
        return TRUE;
    }
    return BCDialog::OnCommand(wParam, lParam);
}

void BCTransferProgressDialog::OnCancel()
{
    if (MessageBox("This will stop the file transfer\nAre you sure?", "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    if (m_stopped)
        return;
    CloseQuestion();
    StopTransfer();
    PostMessage(WM_CLOSE);
}

void BCTransferProgressDialog::OnSize(UINT type, int, int)
{
    Default();
    const bool minimised = type == SIZE_MINIMIZED;
    if (minimised == m_minimised)
        return;
    m_minimised = minimised;
    if (m_peerName.empty() && !m_done)
        return; // still the establishing caption
    UpdateCaption();
}

// ---- Closing

void BCTransferProgressDialog::OnClose()
{
    if (m_inModal) {
        // Ends once the modal question or completion has gone.
        m_closing = true;
        CloseQuestion();
        return;
    }
    SavePlacement();
    StopTransfer();
    DestroyWindow();
}

LRESULT BCTransferProgressDialog::OnCloseSession(WPARAM, LPARAM)
{
    if (m_question) {
        CloseQuestion();
        return 0;
    }
    m_closing = false;
    OnClose();
    return 0;
}
