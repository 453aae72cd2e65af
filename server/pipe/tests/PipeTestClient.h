// A small pipe client for the tests: it calls the pipe as the
// administration program does (one CallNamedPipe per request) on a thread
// of its own, so that the test's thread can serve the pipe meanwhile.
#pragma once
#include <windows.h>
#include <cstdint>
#include <thread>
#include <vector>

// Version 1, the command, then the body.
std::vector<uint8_t> PipeRequest(uint16_t command, const std::vector<uint8_t>& body = {});

struct PipeReply {
    bool ok = false; // the call succeeded
    DWORD error = 0; // its error when it did not
    std::vector<uint8_t> bytes;
};

class PipeCaller {
public:
    explicit PipeCaller(const char* name) : m_name(name) {}
    ~PipeCaller();
    PipeCaller(const PipeCaller&) = delete;
    PipeCaller& operator=(const PipeCaller&) = delete;

    // Starts the call; replyRoom is the size of the caller's reply buffer.
    void Start(const std::vector<uint8_t>& request, DWORD replyRoom = 3200);
    bool Done() const { return m_done; }
    // Waits for the call's end.
    PipeReply Take();

private:
    const char* m_name;
    std::thread m_thread;
    volatile bool m_done = false;
    PipeReply m_reply;
};
