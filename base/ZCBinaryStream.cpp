// Typed values and strings over the byte moves of a binary stream.
#include "ZCBinaryStream.h"
#include "ZCException.h"
#include <cstring>

// Moves numbers as their bytes in memory through Take and Put, with no byte-order conversion.
// Strings go as a 16-bit length that counts the NUL, then the bytes; length 0 stands for null.
int32_t ZCBinaryStream::ReadInt()
{
    int32_t v;
    Take(&v, 4);
    return v;
}

float ZCBinaryStream::ReadFloat()
{
    float v;
    Take(&v, 4);
    return v;
}

int32_t ZCBinaryStream::ReadLong() { return ReadInt(); }

int16_t ZCBinaryStream::ReadShort()
{
    int16_t v;
    Take(&v, 2);
    return v;
}

uint8_t ZCBinaryStream::ReadByte()
{
    uint8_t v;
    Take(&v, 1);
    return v;
}

void* ZCBinaryStream::ReadBlock(void* buffer, int count)
{
    Take(buffer, count);
    return buffer;
}

char* ZCBinaryStream::ReadString(char* buffer, int size)
{
    // Kept so that a refused length puts the position back before the length field, where the
    // caller can read again.
    long start = Tell();
    // Unsigned, or lengths from 32768 up would turn negative.
    int length = uint16_t(ReadShort());
    if (size <= 0 || length > size || !HasRoom(length)) {
        Seek(start);
        throw ZCException(1);
    }
    // A stored null comes back as "" here, while ReadNewString returns null for it.
    if (length == 0) {
        buffer[0] = '\0';
        return buffer;
    }
    Take(buffer, length);
    buffer[length - 1] = '\0'; // never trust the stored terminator
    return buffer;
}

// The caller owns the result and frees it with delete[].
char* ZCBinaryStream::ReadNewString()
{
    long start = Tell();
    int length = uint16_t(ReadShort());
    if (!HasRoom(length)) {
        Seek(start);
        throw ZCException(1);
    }
    if (length == 0)
        return nullptr;
    char* text = new char[size_t(length)];
    try {
        Take(text, length);
    } catch (...) {
        // The text is not yet the caller's when Take throws, so it is freed here.
        delete[] text;
        throw;
    }
    text[length - 1] = '\0';
    return text;
}

char* ZCBinaryStream::ReadLine() { return nullptr; }
int ZCBinaryStream::ReadKeyword(int, ...) { return -1; }
void ZCBinaryStream::WriteStrings(int, ...) {}
void ZCBinaryStream::NewLine() {}

void ZCBinaryStream::WriteByte(uint8_t value) { Put(&value, 1); }
void ZCBinaryStream::WriteChar(char value) { Put(&value, 1); }
void ZCBinaryStream::WriteShort(int16_t value) { Put(&value, 2); }
void ZCBinaryStream::WriteInt(int32_t value) { Put(&value, 4); }
void ZCBinaryStream::WriteLong(int32_t value) { Put(&value, 4); }
void ZCBinaryStream::WriteFloat(float value) { Put(&value, 4); }
void ZCBinaryStream::WriteBlock(const void* buffer, int count) { Put(buffer, count); }

// The NUL counts, so 65534 characters is the longest text. WriteString calls this before writing,
// so a text too long leaves nothing in the stream.
uint16_t ZCBinaryStream::StringLength(const char* text)
{
    size_t length = strlen(text) + 1;
    if (length > 0xFFFF)
        throw ZCException(1);
    return uint16_t(length);
}

void ZCBinaryStream::PutString(uint16_t length, const char* text)
{
    // The cast keeps the 16 bits, which the readers turn back into an unsigned length.
    WriteShort(int16_t(length));
    Put(text, length);
}

void ZCBinaryStream::WriteString(const char* text)
{
    // Null is written as length 0 alone; "" has length 1 and its NUL, so the two stay distinct in
    // the stream.
    if (!text) {
        WriteShort(0);
        return;
    }
    PutString(StringLength(text), text);
}
