// The abstract stream interface: typed little-endian reads and writes of
// integers, floats, strings and blocks over memory, binary files or text.
#pragma once
#include <cstdint>

// Mode codes: four letters, most significant byte first.
enum : uint32_t {
    ZC_MODE_READ = 0x52454144, // "READ" read an existing file
    ZC_MODE_WRIT = 0x57524954, // "WRIT" create or truncate and write
    ZC_MODE_APPN = 0x4150504E, // "APPN" append, creating when missing
    ZC_MODE_UPDT = 0x55504454, // "UPDT" read and overwrite in place
};

class ZCStream {
public:
    virtual ~ZCStream() = default;

    virtual void Open(const char* name, uint32_t mode) = 0;
    virtual void Close() = 0;
    virtual int IsEof() = 0;
    virtual int32_t ReadInt() = 0;
    virtual float ReadFloat() = 0;
    virtual int32_t ReadLong() = 0;
    // Reads into a buffer of size bytes; a stored string that does not fit
    // throws rather than overrun it.
    virtual char* ReadString(char* buffer, int size) = 0;
    // A new[] string the caller deletes, or null for "no string".
    virtual char* ReadNewString() = 0;
    virtual char* ReadLine() = 0;
    virtual int16_t ReadShort() = 0;
    virtual uint8_t ReadByte() = 0;
    virtual void* ReadBlock(void* buffer, int count) = 0;
    // count, then that many const char* keywords.
    virtual int ReadKeyword(int count, ...) = 0;
    virtual void WriteByte(uint8_t value) = 0;
    virtual void WriteBlock(const void* buffer, int count) = 0;
    virtual void WriteChar(char value) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteLong(int32_t value) = 0;
    virtual void WriteString(const char* text) = 0;
    // count, then that many const char* strings.
    virtual void WriteStrings(int count, ...) = 0;
    virtual void WriteShort(int16_t value) = 0;
    virtual void NewLine() = 0;
    virtual int IsOpen() = 0;
    virtual int Seek(long position) = 0;
    virtual long Tell() = 0;
};

// Longest word or line a text stream reads (its 256-byte buffers).
constexpr int ZC_TEXT_BUFFER = 256;
