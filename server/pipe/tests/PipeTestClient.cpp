// The tests' pipe client.
#include "PipeTestClient.h"

std::vector<uint8_t> PipeRequest(uint16_t command, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(4 + body.size());
    // Both numbers go low byte first: command 0x0102 gives the head 1, 0, 2, 1.
    for (uint8_t b : {uint8_t(1), uint8_t(0), uint8_t(command), uint8_t(command >> 8)})
        bytes.push_back(b);
    for (uint8_t b : body)
        bytes.push_back(b);
    return bytes;
}

PipeCaller::~PipeCaller()
{
    // Destroying a std::thread that is still joinable ends the process.
    if (m_thread.joinable())
        m_thread.join();
}

void PipeCaller::Start(const std::vector<uint8_t>& request, DWORD replyRoom)
{
    m_done = false;
    // The request is copied, but the object is captured by pointer and must outlive the call.
    m_thread = std::thread([this, request, replyRoom] {
        std::vector<uint8_t> reply(replyRoom);
        DWORD read = 0;
        std::vector<uint8_t> in = request;
        BOOL ok = CallNamedPipeA(m_name, in.data(), DWORD(in.size()), reply.data(), replyRoom, &read, 20000);
        m_reply.ok = ok != FALSE;
        m_reply.error = ok ? 0 : GetLastError();
        reply.resize(ok ? read : 0);
        m_reply.bytes = reply;
        // Set last, so the reply is filled in before Done reports true.
        m_done = true;
    });
}

PipeReply PipeCaller::Take()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_reply;
}
