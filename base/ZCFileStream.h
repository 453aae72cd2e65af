// The binary file stream: the same typed values as the memory stream, over
// one buffered file opened by mode code.
#pragma once
#include "ZCBinaryStream.h"
#include <cstdio>

class ZCMemoryStream;

class ZCFileStream : public ZCBinaryStream {
public:
    ZCFileStream() = default;
    ~ZCFileStream() override;
    ZCFileStream(const ZCFileStream&) = delete;
    ZCFileStream& operator=(const ZCFileStream&) = delete;

    void Open(const char* name, uint32_t mode) override;
    void Close() override;
    int IsEof() override;
    int IsOpen() override;
    int Seek(long position) override;
    long Tell() override;

    // Reads up to n bytes into the memory stream at its position and skips
    // past them; returns the count read. Never throws.
    int ReadInto(ZCMemoryStream& target, int n);
    // Flushes buffered writes to the file and the file to the disk.
    int Flush();

protected:
    void Take(void* out, int n) override;
    void Put(const void* in, int n) override;

private:
    FILE* m_file = nullptr;
};
