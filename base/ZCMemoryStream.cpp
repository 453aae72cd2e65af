// Growable memory stream: every read checks the bytes left before it moves
// anything; a write that reaches the capacity grows it by its own size.
#include "ZCMemoryStream.h"
#include "ZCException.h"
#include <climits>
#include <cstring>

// Keeps one heap block and a single position that reads and writes share. There is no separate
// data length: reads are bounded by the capacity, so reserved bytes past the written data can be
// read too, as zeros until something overwrites them. Writes go through Grow when they reach the
// capacity, and Discard moves unconsumed bytes to the front so that the block can serve as a
// queue.
ZCMemoryStream::ZCMemoryStream(int growStep) : m_growStep(growStep) {}

ZCMemoryStream::~ZCMemoryStream() { delete[] m_buffer; }

void ZCMemoryStream::Open(const char*, uint32_t) {}

void ZCMemoryStream::Close()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_position = 0;
}

int ZCMemoryStream::IsEof() { return 0; }
int ZCMemoryStream::IsOpen() { return 1; }

void ZCMemoryStream::Take(void* out, int n)
{
    if (n < 0 || n > m_capacity - m_position)
        throw ZCException(1);
    if (n)
        memcpy(out, m_buffer + m_position, size_t(n));
    m_position += n;
}

bool ZCMemoryStream::HasRoom(int length) { return length >= 0 && length <= m_capacity - m_position; }

void ZCMemoryStream::PutString(uint16_t length, const char* text)
{
    int n = length;
    // An exact fit grows as well: with 6 bytes left, a 4-byte string needs 4 + 2 = 6 and adds 6
    // more.
    if (m_capacity - m_position <= n + 2)
        Grow(n + 2);
    // One growth for the whole string, so appends still leave no slack.
    memcpy(m_buffer + m_position, &length, 2);
    memcpy(m_buffer + m_position + 2, text, size_t(n));
    m_position += n + 2;
}

void ZCMemoryStream::Put(const void* in, int n)
{
    if (n < 0)
        throw ZCException(1);
    if (m_capacity - m_position <= n)
        Grow(n);
    if (n)
        memcpy(m_buffer + m_position, in, size_t(n));
    m_position += n;
}

int ZCMemoryStream::Seek(long position)
{
    // The capacity itself is a valid position: nothing is left to read there, and the next write
    // grows the block.
    if (position < 0 || position > m_capacity)
        return 0;
    m_position = int32_t(position);
    return 1;
}

long ZCMemoryStream::Tell() { return m_position; }

int ZCMemoryStream::Skip(int count)
{
    long target = long(m_position) + count;
    if (target < 0 || target > m_capacity)
        return 0;
    m_position = int32_t(target);
    return 1;
}

void ZCMemoryStream::InsertByte(uint8_t value)
{
    if (m_capacity - m_position <= 1)
        Grow(1);
    // Shifts just the bytes before the position, so the byte that stood at the position is
    // overwritten.
    memmove(m_buffer + 1, m_buffer, size_t(m_position));
    m_buffer[0] = value;
    ++m_position;
}

uint8_t ZCMemoryStream::PeekByte(int offset) const
{
    if (offset < 0 || offset >= m_capacity)
        throw ZCException(1);
    return m_buffer[offset];
}

void ZCMemoryStream::Reserve(int n)
{
    if (n > m_capacity)
        Grow(n - m_capacity);
}

void ZCMemoryStream::Grow(int n)
{
    if (n == -1) {
        if (m_growStep)
            n = m_growStep;
        else {
            // An eighth of the position, held between 4 and 1024: position 16 gives 2 and becomes
            // 4, 400 gives 50, 10000 gives 1250 and becomes 1024.
            n = m_position / 8;
            if (n < 4)
                n = 4;
            if (n > 1024)
                n = 1024;
        }
    }
    if (n < 0 || n > INT_MAX - m_capacity)
        throw ZCException(1);
    if (n == 0)
        return;
    int capacity = m_capacity + n;
    // Allocated before the old block is released, so a failed allocation leaves the stream as it
    // was. Pointers taken from GetBuffer earlier are stale after this.
    uint8_t* buffer = new uint8_t[size_t(capacity)];
    if (m_capacity)
        memcpy(buffer, m_buffer, size_t(m_capacity));
    memset(buffer + m_capacity, 0, size_t(n)); // reserved room reads as zeros
    delete[] m_buffer;
    m_buffer = buffer;
    m_capacity = capacity;
}

int ZCMemoryStream::Discard(int n)
{
    if (n < 0)
        return m_position;
    // With position 10 and n = 4, bytes 4 to 9 move to the front and 6 is returned. An n beyond
    // the position changes nothing.
    if (m_position > n) {
        memmove(m_buffer, m_buffer + n, size_t(m_position - n));
        m_position -= n;
    } else if (m_position == n) {
        m_position = 0;
    }
    return m_position;
}
