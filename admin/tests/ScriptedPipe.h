// A stand-in for the server's pipe that gives the answers the real server
// never gives (a refusal of a reload, a cut reply) and keeps each request.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ScriptedPipe {
public:
    // Answers each request with the next reply; the last one repeats.
    explicit ScriptedPipe(std::vector<std::vector<uint8_t>> replies);
    // Answers each request with what the function makes of it.
    using Answer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;
    explicit ScriptedPipe(Answer answer);
    ~ScriptedPipe();
    std::vector<std::vector<uint8_t>> Requests();

private:
    void Serve();
    void Open();
    std::vector<std::vector<uint8_t>> m_replies, m_requests;
    Answer m_answer;
    std::mutex m_lock;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_ready = nullptr;
    volatile bool m_stop = false;
    std::thread m_thread;
};
