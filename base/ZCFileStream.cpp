// Binary file stream over stdio: short reads and writes throw ZCException(1).
#include "ZCFileStream.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <climits>
#include <cstring>

ZCFileStream::~ZCFileStream() { Close(); }

void ZCFileStream::Open(const char* name, uint32_t mode)
{
    Close();
    const char* how = mode == ZC_MODE_READ ? "rb"
                    : mode == ZC_MODE_WRIT ? "wb"
                    : mode == ZC_MODE_APPN ? "ab"
                                           : "rb+";
    m_file = name ? fopen(name, how) : nullptr;
    if (!m_file)
        throw ZCException(1);
}

void ZCFileStream::Close()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
}

int ZCFileStream::IsEof() { return m_file ? feof(m_file) != 0 : 1; }
int ZCFileStream::IsOpen() { return m_file != nullptr; }
char* ZCFileStream::ReadLine() { return nullptr; }
int ZCFileStream::ReadKeyword(int, ...) { return -1; }
void ZCFileStream::WriteStrings(int, ...) {}
void ZCFileStream::NewLine() {}

void ZCFileStream::Take(void* out, int n)
{
    if (!m_file || n < 0)
        throw ZCException(1);
    if (n && fread(out, size_t(n), 1, m_file) != 1)
        throw ZCException(1);
}

void ZCFileStream::Put(const void* in, int n)
{
    if (!m_file || n < 0)
        throw ZCException(1);
    if (n && fwrite(in, size_t(n), 1, m_file) != 1)
        throw ZCException(1);
}

int32_t ZCFileStream::ReadInt()
{
    int32_t v;
    Take(&v, 4);
    return v;
}

float ZCFileStream::ReadFloat()
{
    float v;
    Take(&v, 4);
    return v;
}

int32_t ZCFileStream::ReadLong() { return ReadInt(); }

int16_t ZCFileStream::ReadShort()
{
    int16_t v;
    Take(&v, 2);
    return v;
}

uint8_t ZCFileStream::ReadByte()
{
    uint8_t v;
    Take(&v, 1);
    return v;
}

void* ZCFileStream::ReadBlock(void* buffer, int count)
{
    Take(buffer, count);
    return buffer;
}

char* ZCFileStream::ReadString(char* buffer, int size)
{
    int length = uint16_t(ReadShort());
    if (length > size || size <= 0)
        throw ZCException(1);
    if (length == 0) {
        buffer[0] = '\0';
        return buffer;
    }
    Take(buffer, length);
    buffer[length - 1] = '\0';
    return buffer;
}

char* ZCFileStream::ReadNewString()
{
    int length = uint16_t(ReadShort());
    if (length == 0)
        return nullptr;
    char* text = new char[size_t(length)];
    try {
        Take(text, length);
    } catch (...) {
        delete[] text;
        throw;
    }
    text[length - 1] = '\0';
    return text;
}

void ZCFileStream::WriteByte(uint8_t value) { Put(&value, 1); }
void ZCFileStream::WriteChar(char value) { Put(&value, 1); }
void ZCFileStream::WriteShort(int16_t value) { Put(&value, 2); }
void ZCFileStream::WriteInt(int32_t value) { Put(&value, 4); }
void ZCFileStream::WriteLong(int32_t value) { Put(&value, 4); }
void ZCFileStream::WriteFloat(float value) { Put(&value, 4); }
void ZCFileStream::WriteBlock(const void* buffer, int count) { Put(buffer, count); }

void ZCFileStream::WriteString(const char* text)
{
    if (!text) {
        WriteShort(0);
        return;
    }
    size_t length = strlen(text) + 1;
    if (length > 0xFFFF)
        throw ZCException(1);
    WriteShort(int16_t(uint16_t(length)));
    Put(text, int(length));
}

int ZCFileStream::Seek(long position)
{
    return m_file && fseek(m_file, position, SEEK_SET) == 0 ? 1 : 0;
}

long ZCFileStream::Tell() { return m_file ? ftell(m_file) : -1; }

int ZCFileStream::Flush() { return m_file && fflush(m_file) == 0 ? 1 : 0; }

int ZCFileStream::ReadInto(ZCMemoryStream& target, int n)
{
    if (!m_file || n <= 0)
        return 0;
    int position = target.GetPosition();
    if (n > INT_MAX - position)
        return 0;
    try {
        target.Reserve(position + n);
    } catch (const ZCException&) {
        return 0;
    }
    size_t got = fread(target.GetBuffer() + position, 1, size_t(n), m_file);
    target.Skip(int(got));
    return int(got);
}
