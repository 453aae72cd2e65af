// What one end of a file transfer does with the frames it receives and the
// orders of its dialog: the sender walks its list (header, answer, data),
// the receiver checks each target, asks when a file exists and writes. The
// transfer socket feeds it; the link carries its frames and reports.
#pragma once
#include <windows.h>
#include "BCFileList.h"
#include "BCProtocolPacket.h"
#include "BCTransferFrames.h"
#include <cstdint>
#include <string>

// Events of a transfer, with the receiver of each.
enum : int {
    // to the dialog
    BC_FT_EV_CONNECTED = 100,
    BC_FT_EV_ENTRY_COUNT = 101,
    BC_FT_EV_FILE_NUMBER = 102,
    BC_FT_EV_TOTAL_BYTES = 103,
    BC_FT_EV_WAITING = 106,
    BC_FT_EV_ENTRY = 107,
    BC_FT_EV_RECEIVING = 108,
    BC_FT_EV_SENDING = 109,
    BC_FT_EV_BYTES_DONE = 110,
    BC_FT_EV_FILE_BYTES = 111,
    BC_FT_EV_PEER_SKIPPED = 112,
    BC_FT_EV_DIRECTORY_COUNT = 114,
    // to the transfer window (which forwards all but 119 and 120)
    BC_FT_EV_SPEED = 104,
    BC_FT_EV_NICKNAME = 105,
    BC_FT_EV_QUESTION = 113,
    BC_FT_EV_COMPLETE = 115,
    BC_FT_EV_PEER_CLOSED = 116,
    BC_FT_EV_DATA_STARTED = 119,
    BC_FT_EV_DATA_STOPPED = 120,
};

class BCTransferLink {
public:
    virtual ~BCTransferLink() = default;
    // Queues one frame; false when it could not be queued.
    virtual bool SendFrame(const uint8_t* frame, int length) = 0;
    virtual bool IsSendQueueEmpty() = 0;
    virtual void CloseConnection() = 0;
    virtual void ReportToDialog(int code, LPARAM value) = 0;
    virtual void ReportToWindow(int code, LPARAM value) = 0;
    // Hands a file-exists question on (ownership passes); false when it
    // cannot be delivered (the packet is then still the caller's).
    virtual bool AskFileExists(BCProtocolPacket* question) = 0;
};

class BCFileTransferSession {
public:
    // The sending side; the session owns the list.
    BCFileTransferSession(BCTransferLink& link, BCFileList* list, const char* nickname);
    // The receiving side, writing below the target directory.
    BCFileTransferSession(BCTransferLink& link, const char* targetDirectory, const char* nickname, uint32_t speed);
    ~BCFileTransferSession();
    BCFileTransferSession(const BCFileTransferSession&) = delete;
    BCFileTransferSession& operator=(const BCFileTransferSession&) = delete;

    void OnConnected();
    // A received frame; false when it was malformed or broke the rules
    // (the caller closes the connection).
    bool OnFrame(const uint8_t* frame, int length);
    void OnConnectionLost();
    // Every queued frame has been handed to the network.
    void OnAllSent();
    // One data frame when nothing waits to be sent (the pacing calls it).
    void SendData();
    // Dialog orders.
    void SetSpeed(uint32_t speed);
    void SkipCurrent();
    void Answer(int answer, uint32_t fileNumber, const char* path);
    void KeepAlive();

    bool IsSending() const { return m_list != nullptr; }
    bool IsDataFlowing() const { return m_dataFlowing; }
    bool IsComplete() const { return m_fileNumber > m_entryCount; }
    bool IsConnected() const { return m_connected; }
    uint32_t GetSpeed() const { return m_speed; }
    uint32_t GetFileNumber() const { return m_fileNumber; }
    uint32_t GetFilesDone() const { return m_filesDone; }
    uint32_t GetFilesSkipped() const { return m_filesSkipped; }
    uint64_t GetBytesMoved() const { return m_bytesMoved; }
    int GetRememberedAnswer() const { return m_remembered; }
    const BCFileEntry& GetCurrentEntry() const { return m_current; }

private:
    void Send(const class ZCMemoryStream& frame);
    void SendSkip();
    void SendHeaderReply(uint32_t offset, uint32_t skip);
    void CloseFile();
    // Sender
    void SendHeader();
    void StartData(uint32_t offset);
    void NextEntry();
    void SkipOnce();
    void Complete();
    void ReportComplete();
    // Receiver
    void OnHeader(const BCTransferFrame& frame);
    void CheckTarget();
    void ApplyAnswer(int answer, const char* path);
    void OnData(const BCTransferFrame& frame);
    void ReceiverNextEntry();
    void ReceiverSkipped();
    void AddPreviousEntry();

    BCTransferLink& m_link;
    BCFileList* m_list = nullptr;
    BCFileEntry m_current;
    std::string m_currentPath; // receiver: the checked target of the current entry
    std::string m_target;
    std::string m_nickname;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    uint32_t m_position = 0;
    uint32_t m_speed = 100;
    uint32_t m_fileNumber = 0;
    uint32_t m_entryCount = 0;
    uint32_t m_totalBytes = 0;
    uint64_t m_bytesDone = 0;
    uint32_t m_directoryCount = 0;
    uint32_t m_filesDone = 0;
    uint32_t m_filesSkipped = 0;
    uint64_t m_bytesMoved = 0;
    int m_remembered = 0;
    bool m_connected = false;
    bool m_awaitingReply = false;  // sender: a header is out, its answer not yet in
    bool m_awaitingAnswer = false; // receiver: the user is asked
    bool m_dataFlowing = false;
    bool m_entryCounted = true; // receiver: the current entry's size is in bytes done
    bool m_started = false;     // receiver: the introduction has arrived
    bool m_completeDue = false; // sender: complete once the last frame has gone out
};
