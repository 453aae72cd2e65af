// The growable memory stream: packet bodies, socket buffers and pipe
// requests are built and parsed in it. Reads are bounded by the capacity.
#pragma once
#include "ZCBinaryStream.h"

class ZCMemoryStream : public ZCBinaryStream {
public:
    explicit ZCMemoryStream(int growStep = 0);
    ~ZCMemoryStream() override;
    ZCMemoryStream(const ZCMemoryStream&) = delete;
    ZCMemoryStream& operator=(const ZCMemoryStream&) = delete;

    void Open(const char* name, uint32_t mode) override;
    void Close() override;
    int IsEof() override;
    int IsOpen() override;
    int Seek(long position) override;
    long Tell() override;

    // Inserts a byte at offset 0 and advances the position.
    virtual void InsertByte(uint8_t value);
    virtual int Skip(int count);

    uint8_t PeekByte(int offset) const;
    // Grows the capacity to n when it is smaller.
    void Reserve(int n);
    // Grows by n bytes; n = -1 grows by the step (or the automatic rule).
    void Grow(int n = -1);
    // Drops the first n bytes before the position; returns the position.
    int Discard(int n);

    uint8_t* GetBuffer() { return m_buffer; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    int GetCapacity() const { return m_capacity; }
    int GetPosition() const { return m_position; }

protected:
    void Take(void* out, int n) override;
    void Put(const void* in, int n) override;
    bool HasRoom(int length) override;
    void PutString(uint16_t length, const char* text) override;

private:
    int32_t m_position = 0;
    int32_t m_growStep;
    uint8_t* m_buffer = nullptr;
    int32_t m_capacity = 0;
};
