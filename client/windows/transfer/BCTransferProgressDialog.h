// The progress dialog of one file transfer: it runs the transfer's thread
// through its control, shows what the thread reports (file, counts, bytes,
// rate, times), asks when a received file exists, shows the completion,
// and lets the user pace, skip or abort the transfer.
#pragma once
#include "BCDialog.h"
#include "BCFileTransferControl.h"
#include <cstdint>
#include <string>

class BCFileExistsDialog;
class BCProtocolPacket;

// Where the progress dialog keeps its position (owner's "Windows" key).
constexpr const char* BC_TRANSFER_PLACEMENT = "FileTransfer";

class BCTransferProgressDialog : public BCDialog {
public:
    explicit BCTransferProgressDialog(CWnd* parent);
    ~BCTransferProgressDialog() override;

    BOOL OnInitDialog() override;
    // 1 when the list is on its way (the peer address stays the caller's), else 0.
    int BeginSending(HWND coreWindow, const BCNetSettings& settings, const BCPeerAddress& peer, BCFileList* files,
                     const char* peerName);
    // The listening port for the peer's connection, 0 on failure. The
    // requester, when known, is the only peer taken.
    int BeginReceiving(HWND coreWindow, const BCNetSettings& settings, const char* directory, const char* peerName,
                       const BCPeerAddress* requester);

    // One event of the transfer thread.
    void OnThreadEvent(WPARAM code, LPARAM value);
    void OnRate(uint64_t elapsedMs, uint32_t bytesPerSecond);
    BCFileTransferControl& Control() { return m_control; }
    bool IsEnded() const { return m_ended; }
    bool IsReceiving() const { return m_receiving; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose();
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnChatEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnTransferRate(WPARAM wParam, LPARAM lParam);
    LRESULT OnSocketsEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseSession(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The question is owned, not modal, as the completion box is.
    void AskFileExists(BCProtocolPacket* question);
    void QuestionAnswered(INT_PTR answer, uint32_t number, const std::string& chosen);
    // The completion box is owned, not modal: see BCTransferBox.
    void ShowCompletion(uint32_t filesDone);
    void CompletionClosed();
    void PeerClosed();
    void CloseQuestion();
    void StopTransfer();
    void RestoreIfMinimised();
    void UpdateCaption();
    void ShowSpeed(uint32_t speed);
    void SetText(int id, const std::string& text);
    int Percent() const;

    BCFileTransferControl m_control;
    HWND m_coreWindow = nullptr;
    std::string m_peerName;
    std::string m_receiveDirectory;
    bool m_receiving = false;
    std::string m_singleFile;
    bool m_singleFileKept = false;
    uint32_t m_entries = 0, m_fileNumber = 0, m_directories = 0;
    uint64_t m_total = 0, m_done = 0;
    uint32_t m_fileSize = 0;
    uint32_t m_speed = 100;
    int m_batchPercent = -1;
    bool m_waiting = false, m_minimised = false, m_ended = false, m_stopped = false;
    bool m_inModal = false, m_closing = false;
    BCFileExistsDialog* m_question = nullptr;
};
