// Kestrim's side of the server's administration pipe: one request a call,
// each beginning with version 1 and the command, each reply with a 4-byte
// head that is skipped.
#pragma once
#include <cstddef>
#include <cstdint>

class BCServerSettings;

enum : uint16_t {
    B_PIPE_HEADER_VERSION = 1,
    B_PIPE_RELOAD_SETTINGS = 10,
    B_PIPE_SEND_MESSAGE = 20,
    B_PIPE_ONLINE_LIST = 30,
    B_PIPE_BROADCAST = 60,
    B_PIPE_SERVER_MESSAGE_STORED = 70,
    B_PIPE_STATUS = 100,
};

// The server's own pipe buffer: a list reply of 3200 bytes holds the head,
// the count and at most 798 UINs.
constexpr size_t BC_PIPE_REPLY_SIZE = 3200;
constexpr int BC_PIPE_MAX_LISTED = int((BC_PIPE_REPLY_SIZE - 8) / 4);
// How long an acting request waits for a pipe that serves someone else.
constexpr uint32_t BC_PIPE_BUSY_WAIT_MS = 2000;

enum BCPipeOutcome {
    BC_PIPE_ANSWERED,  // a reply came; its length is given
    BC_PIPE_NO_SERVER, // nobody has made the pipe: the server is not running
    BC_PIPE_FAILED,    // the pipe is there but the call failed (busy, cut, too long)
};

// One call; reply holds replySize bytes. waitMs: how long to wait for a busy pipe.
BCPipeOutcome CallAdminPipe(const void* request, size_t length, void* reply, size_t replySize, size_t* replyLength,
                            uint32_t waitMs);

// Writes the server settings to the registry and asks a running server to
// read them: 0 when it did, or when no server runs (it reads them at its
// next start); -1 when it refused or the call failed otherwise.
int PipeReloadSettings(BCServerSettings& settings);
// Sends the administrator's message to one user (as UIN 1): 1 when the
// server delivered or stored it. email may be null.
int PipeSendAdminMessage(uint32_t uin, const char* text, const char* email);
// The body of command 20 after the head: UIN, type 9, length, then
// "Kiv Admin", three separators, the e-mail, a separator, '3', a separator,
// the text and its NUL. Empty when a text holds the separator byte 0xFE.
size_t BuildAdminMessage(uint32_t uin, const char* text, const char* email, uint8_t* out, size_t size);
// The UINs on line into buffer (count at offset 4, UINs from 8): 1 when the reply came.
int PipeGetOnlineList(void* buffer, size_t size);
// Users on line: up to 5 calls of 1 ms each, 100 ms apart; -1 when all failed.
int PipeGetStatus();
// How many calls PipeGetStatus makes, and its pause after each failed one.
constexpr uint32_t BC_PIPE_STATUS_TRIES = 5;
constexpr uint32_t BC_PIPE_STATUS_PAUSE_MS = 100;
