// The binary encoding shared by the memory and file streams: integers
// little-endian in their natural width, strings with a 16-bit length that
// counts the NUL. Derived streams only move bytes.
#pragma once
#include "ZCStream.h"

class ZCBinaryStream : public ZCStream {
public:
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

protected:
    // Copies n bytes out and advances, or throws ZCException(1) having
    // moved nothing the caller can see.
    virtual void Take(void* out, int n) = 0;
    virtual void Put(const void* in, int n) = 0;
    // Bytes a string of this stored length may still take: the memory
    // stream refuses a length past its data before reading anything.
    virtual bool HasRoom(int length) { return length >= 0; }
    // Writes a string's length and bytes; the memory stream grows once.
    virtual void PutString(uint16_t length, const char* text);

    static uint16_t StringLength(const char* text);
};
