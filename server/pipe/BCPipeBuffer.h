// The administration pipe's message buffer: a 4-byte head (version and
// command, 16-bit each) and the body behind it, read and written like a
// packet body. A request is read into it whole and its reply is built in
// the same place, behind the request's head.
#pragma once
#include "BCServerPacket.h"

constexpr uint32_t BC_PIPE_BUFFER_SIZE = 3200;
constexpr uint32_t BC_PIPE_HEAD_SIZE = 4;

class BCPipeBuffer : public BCServerPacketBuffer {
public:
    BCPipeBuffer();

    // A whole message of length bytes, head included, lies in the buffer.
    void SetLength(uint32_t length) override;
    uint8_t* GetData() override { return m_data; }

    uint16_t GetVersion() const;
    uint16_t GetCommand() const;
    // Head and body: what is written back to the client.
    uint32_t GetMessageLength() const { return BC_PIPE_HEAD_SIZE + m_length; }

private:
    uint8_t m_data[BC_PIPE_BUFFER_SIZE];
};
