// The pipe buffer's head and length.
#include "BCPipeBuffer.h"
#include <cstring>

// Keeps head and body in one array; the base class works only on the bytes behind the head, so its
// positions and lengths leave the head out.
BCPipeBuffer::BCPipeBuffer() : BCServerPacketBuffer(m_data + BC_PIPE_HEAD_SIZE, BC_PIPE_BUFFER_SIZE - BC_PIPE_HEAD_SIZE)
{
    memset(m_data, 0, sizeof m_data);
}

void BCPipeBuffer::SetLength(uint32_t length)
{
    m_position = 0;
    // 20 bytes read give a body of 16; fewer than 4 give 0 instead of wrapping round.
    m_length = length >= BC_PIPE_HEAD_SIZE ? length - BC_PIPE_HEAD_SIZE : 0;
    if (m_length > m_capacity)
        m_length = m_capacity;
}

uint16_t BCPipeBuffer::GetVersion() const
{
    uint16_t v;
    memcpy(&v, m_data, sizeof v);
    return v;
}

uint16_t BCPipeBuffer::GetCommand() const
{
    uint16_t v;
    memcpy(&v, m_data + 2, sizeof v);
    return v;
}
