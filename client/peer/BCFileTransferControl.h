// The user-interface thread's handle on one transfer thread: it starts and
// stops the thread and turns the dialog's wishes into the transfer window's
// commands.
#pragma once
#include <windows.h>
#include "BCFileList.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"

class FCFileTransferThread;

class BCFileTransferControl {
public:
    BCFileTransferControl() = default;
    ~BCFileTransferControl() { Stop(); }
    BCFileTransferControl(const BCFileTransferControl&) = delete;
    BCFileTransferControl& operator=(const BCFileTransferControl&) = delete;

    // Starts the thread and configures its window to report to the owner;
    // the listening port, or 0 when the thread could not be started.
    int StartThread(HWND ownerWindow, const BCNetSettings& settings);
    void SetReceiveDirectory(const char* directory);
    // The receiving side takes only this peer's connection.
    void ExpectPeer(uint32_t uin, uint32_t ip, uint32_t realIp, uint8_t connectionType = 4);
    // Connects to the peer for the list (which passes to the thread);
    // nonzero when the connection attempt started.
    int SendFiles(const BCPeerAddress& peer, BCFileList* list);
    void SkipFile();
    void SetSpeed(uint32_t speed);
    void AnswerFileExists(int answer, uint32_t fileNumber, const char* path);
    // Aborts the transfer, ends the thread and waits for it.
    void Stop();

    HWND GetWindow() const { return m_window; }

private:
    FCFileTransferThread* m_thread = nullptr;
    HWND m_window = nullptr;
};
