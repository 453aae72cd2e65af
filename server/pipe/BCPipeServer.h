// The administration pipe "\\.\pipe\HubrinPipe" on the main server thread:
// one message-mode instance whose overlapped event is in the thread's wait
// set. Each connection carries one request and one reply; the pipe then
// waits for the next client.
#pragma once
#include "BCPipeBuffer.h"
#include "PipeSecurity.h"
#include "ServerParts.h"
#include <cstdint>

constexpr const char* BC_PIPE_NAME = "\\\\.\\pipe\\HubrinPipe";
// Sender of the messages and broadcasts that the pipe asks for.
constexpr uint32_t BC_PIPE_SENDER_UIN = 1;
// How long an announced server message waits, so that the rows the
// administration program stored are committed before users fetch them.
constexpr uint32_t BC_PIPE_ANNOUNCE_PAUSE_MS = 1000;

enum BCPipeState {
    BC_PIPE_READING = 0,    // a client is connected, its request is awaited
    BC_PIPE_REPLYING = 1,   // a request is in the buffer, its reply is written next
    BC_PIPE_CONNECTING = 2, // waiting for a client
    BC_PIPE_CLOSING = 3,    // the reply is written; waiting for the client to let go
};

enum BCPipeCommand : uint16_t {
    BC_PIPE_RELOAD_SETTINGS = 10,
    BC_PIPE_SEND_MESSAGE = 20,
    BC_PIPE_ONLINE_LIST = 30,
    BC_PIPE_BROADCAST = 60,
    BC_PIPE_SERVER_MESSAGE_STORED = 70,
    BC_PIPE_STATUS = 100,
    BC_PIPE_ZEROS = 110,
    BC_PIPE_PING = 120,
};

// What happens once a reply is built.
enum BCPipeAction {
    BC_PIPE_SEND_REPLY,
    BC_PIPE_SEND_THEN_RELOAD, // the settings are read again after the reply is written
    BC_PIPE_PAUSE,            // the reply waits for the pause timer
};

class BCPipeServer : public BCPipePart {
public:
    BCPipeServer();
    ~BCPipeServer() override;
    BCPipeServer(const BCPipeServer&) = delete;
    BCPipeServer& operator=(const BCPipeServer&) = delete;

    // Creates the pipe under the given name with its event and pause timer,
    // both added to the thread's wait set.
    int Create(const char* name, BCServerThread& thread);
    int Create(BCServerThread& thread) override { return Create(BC_PIPE_NAME, thread); }
    int Connect() override;
    HANDLE GetEvent() override { return m_event; }
    void Service() override;
    void Close() override;
    HANDLE GetPauseTimer() override { return m_pauseTimer; }
    void OnPauseTimer() override;

    // Builds the reply for the request in the buffer.
    BCPipeAction HandlePipeCommand();

    int GetState() const { return m_state; }
    HANDLE GetPipeHandle() const { return m_pipe; }
    int IsPending() const { return m_pending; }
    int IsPaused() const { return m_paused; }

private:
    void ReadRequest();
    void Reply();
    void WriteReply();
    // After the reply: the client reads it and closes its end; only then is
    // the connection ended, since ending it earlier throws the reply away.
    void AwaitClientClose();
    void EndConnection();
    void ReloadServer();
    void ArmPauseTimer(uint64_t ms);

    // The commands that carry requests of their own.
    void SendUserMessage();
    void Broadcast();
    BCPipeAction ServerMessageStored();
    void ListOnlineUsers();
    void ReplyByte(uint8_t value);

    BCPipeSecurity m_security;
    BCServerThread* m_thread = nullptr;
    HANDLE m_event = nullptr;
    OVERLAPPED m_overlapped = {};
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    BCPipeBuffer m_buffer;
    int m_pending = 0;
    int m_state = BC_PIPE_CONNECTING;

    HANDLE m_pauseTimer = nullptr;
    int m_paused = 0;
    uint64_t m_pauseStart = 0;
    uint32_t m_announceDate = 0;
    uint16_t m_announceType = 0;
    uint32_t m_announceCategory = 0;
};
