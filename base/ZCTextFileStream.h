// The text file stream: each value written as decimal text followed by one
// blank, read back separated by white space; one string value a line.
#pragma once
#include "ZCStream.h"
#include <cstdio>

class ZCTextFileStream : public ZCStream {
public:
    ZCTextFileStream() = default;
    ~ZCTextFileStream() override;
    ZCTextFileStream(const ZCTextFileStream&) = delete;
    ZCTextFileStream& operator=(const ZCTextFileStream&) = delete;

    void Open(const char* name, uint32_t mode) override;
    void Close() override;
    int IsEof() override;
    int32_t ReadInt() override;
    float ReadFloat() override;
    int32_t ReadLong() override;
    // One word; a longer word is cut at the buffer (the rest reads as the
    // next word).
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
    // Hands what is buffered to the system (no wait for the disk).
    int Flush();
    int Seek(long position) override;
    long Tell() override;

    // One line with its line end, at most size - 1 characters: 1 when read,
    // 0 at the end of the file.
    int ReadLineInto(char* buffer, int size);

private:
    int32_t ScanInt();
    void Print(int written);

    FILE* m_file = nullptr;
};
