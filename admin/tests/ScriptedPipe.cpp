// The scripted pipe: one message-mode instance, like the server's.
#include "ScriptedPipe.h"
#include "AdminPaths.h"

// Answers pipe calls from a background thread, one caller at a time. Open creates the pipe before
// it starts Serve, so a caller can connect as soon as the constructor returns. Serve connects,
// reads, records, replies and disconnects in a loop, while m_lock guards the recorded requests
// that a test copies through Requests.
ScriptedPipe::ScriptedPipe(std::vector<std::vector<uint8_t>> replies) : m_replies(std::move(replies)) { Open(); }

ScriptedPipe::ScriptedPipe(Answer answer) : m_answer(std::move(answer)) { Open(); }

void ScriptedPipe::Open()
{
    m_pipe = CreateNamedPipeA(BC_ADMIN_PIPE_NAME, PIPE_ACCESS_DUPLEX,
                              PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    m_thread = std::thread([this] { Serve(); });
}

ScriptedPipe::~ScriptedPipe()
{
    m_stop = true;
    // A last call wakes the thread from ConnectNamedPipe.
    uint8_t none[4] = {}, reply[16];
    DWORD read;
    CallNamedPipeA(BC_ADMIN_PIPE_NAME, none, sizeof none, reply, sizeof reply, &read, 1000);
    m_thread.join();
    CloseHandle(m_pipe);
}

std::vector<std::vector<uint8_t>> ScriptedPipe::Requests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void ScriptedPipe::Serve()
{
    for (size_t n = 0; !m_stop; ++n) {
        // ERROR_PIPE_CONNECTED means the caller arrived before this call, which counts as
        // connected.
        if (!ConnectNamedPipe(m_pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        uint8_t buffer[4096];
        DWORD read = 0;
        // The second look at m_stop keeps the destructor's wake-up call out of the recorded
        // requests.
        if (ReadFile(m_pipe, buffer, sizeof buffer, &read, nullptr) && !m_stop) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_requests.emplace_back(buffer, buffer + read);
            }
            // With two replies, calls 0, 1 and 2 get replies 0, 1 and 1. A scripted list needs at
            // least one entry.
            std::vector<uint8_t> reply = m_answer ? m_answer(std::vector<uint8_t>(buffer, buffer + read))
                                                  : m_replies[n < m_replies.size() ? n : m_replies.size() - 1];
            DWORD written;
            WriteFile(m_pipe, reply.data(), DWORD(reply.size()), &written, nullptr);
            // Disconnecting discards unread data, so this waits until the caller has read the
            // reply.
            FlushFileBuffers(m_pipe);
        } else if (!m_stop) {
            // Read nothing: answer anyway so that the caller is not left waiting.
            DWORD written;
            WriteFile(m_pipe, "", 0, &written, nullptr);
        }
        DisconnectNamedPipe(m_pipe);
    }
}
