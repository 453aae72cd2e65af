// The binary file stream: the same typed values as the memory stream, over
// one buffered file opened by mode code.
#pragma once
#include "ZCStream.h"
#include <cstdio>

class ZCMemoryStream;

class ZCFileStream : public ZCStream {
public:
    ZCFileStream() = default;
    ~ZCFileStream() override;
    ZCFileStream(const ZCFileStream&) = delete;
    ZCFileStream& operator=(const ZCFileStream&) = delete;

    void Open(const char* name, uint32_t mode) override;
    void Close() override;
    int IsEof() override;
    int32_t ReadInt() override;
    float ReadFloat() override;
    int32_t ReadLong() override;
    char* ReadString(char* buffer, int size) override;
    char* ReadNewString() override;
    char* ReadLine() override;
    int16_t ReadShort() override;
    uint8_t ReadByte() override;
    void* ReadBlock(void* buffer, int count) override;
    int ReadKeyword(int count, ...) override;
    void WriteByte(uint8_t value) override;
    void WriteBlock(const void* buffer, int count) override;
    void WriteChar(char value) override;
    void WriteInt(int32_t value) override;
    void WriteFloat(float value) override;
    void WriteLong(int32_t value) override;
    void WriteString(const char* text) override;
    void WriteStrings(int count, ...) override;
    void WriteShort(int16_t value) override;
    void NewLine() override;
    int IsOpen() override;
    int Seek(long position) override;
    long Tell() override;

    // Reads up to n bytes into the memory stream at its position and skips
    // past them; returns the count read. Never throws.
    int ReadInto(ZCMemoryStream& target, int n);
    // Flushes buffered writes to the file.
    int Flush();

private:
    void Take(void* out, int n);
    void Put(const void* in, int n);

    FILE* m_file = nullptr;
};
