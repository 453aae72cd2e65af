// Text file stream over stdio in text mode (CR LF in the file).
#include "ZCTextFileStream.h"
#include "StringUtil.h"
#include "ZCException.h"
#include <cstdarg>
#include <cstring>
#include <vector>

// Stores values as words of text in one stdio file. Numbers are written with a blank behind them
// and scanned back across white space, while strings get no separator, so the caller ends them
// with NewLine before the next value. A null string is written as a lone caret, which ReadLine
// turns back into null but ReadNewString returns as an ordinary word. Reads and writes on a closed
// stream throw ZCException(1), except that ReadBlock returns null and ReadKeyword reports the end
// of the file.
ZCTextFileStream::~ZCTextFileStream() { Close(); }

void ZCTextFileStream::Open(const char* name, uint32_t mode)
{
    Close();
    const char* how = mode == ZC_MODE_READ ? "r" : mode == ZC_MODE_WRIT ? "w" : "a";
    m_file = name ? fopen(name, how) : nullptr;
    if (!m_file)
        throw ZCException(1);
}

void ZCTextFileStream::Close()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
}

int ZCTextFileStream::IsEof() { return m_file ? feof(m_file) != 0 : 1; }
int ZCTextFileStream::IsOpen() { return m_file != nullptr; }
int ZCTextFileStream::Flush() { return m_file && fflush(m_file) == 0 ? 1 : 0; }

int ZCTextFileStream::Seek(long position) { return m_file && fseek(m_file, position, SEEK_SET) == 0 ? 1 : 0; }

long ZCTextFileStream::Tell() { return m_file ? ftell(m_file) : -1; }

// Takes the result of fprintf or fputs, which both report failure as a negative number, so the
// writers share one check.
void ZCTextFileStream::Print(int written)
{
    if (written < 0)
        throw ZCException(1);
}

int32_t ZCTextFileStream::ScanInt()
{
    int value;
    if (!m_file || fscanf(m_file, "%d", &value) != 1)
        throw ZCException(1);
    return value;
}

int32_t ZCTextFileStream::ReadInt() { return ScanInt(); }
int32_t ZCTextFileStream::ReadLong() { return ScanInt(); }
int16_t ZCTextFileStream::ReadShort() { return int16_t(ScanInt()); }
uint8_t ZCTextFileStream::ReadByte() { return uint8_t(ScanInt()); }

float ZCTextFileStream::ReadFloat()
{
    float value;
    if (!m_file || fscanf(m_file, "%f", &value) != 1)
        throw ZCException(1);
    return value;
}

char* ZCTextFileStream::ReadString(char* buffer, int size)
{
    if (!m_file || size < 2)
        throw ZCException(1);
    char format[16];
    // The width in a scanf format leaves out the closing NUL, hence size - 1: a 20-byte buffer
    // gives "%19s", and a 1000-byte one is held to "%255s".
    int width = size - 1 < ZC_TEXT_BUFFER - 1 ? size - 1 : ZC_TEXT_BUFFER - 1;
    snprintf(format, sizeof format, "%%%ds", width);
    if (fscanf(m_file, format, buffer) != 1)
        throw ZCException(1);
    return buffer;
}

char* ZCTextFileStream::ReadNewString()
{
    char word[ZC_TEXT_BUFFER];
    ReadString(word, sizeof word);
    return DuplicateString(word);
}

void* ZCTextFileStream::ReadBlock(void*, int) { return nullptr; }

char* ZCTextFileStream::ReadLine()
{
    if (!m_file)
        throw ZCException(1);
    int c;
    // Blanks before the text are skipped, but a line end is not: after a number that was last on
    // its line, the rest of that line reads as an empty string.
    do {
        c = fgetc(m_file);
        if (c == EOF)
            throw ZCException(1);
    } while (c == ' ' || c == '\t');
    if (c == '\n' || c == '\r')
        return DuplicateString("");

    char line[ZC_TEXT_BUFFER];
    int n = 0;
    while (c != EOF && c != '\n' && c != '\r') {
        // Characters past the limit are still consumed, so the next read starts on the following
        // line and not in the middle of this one.
        if (n < ZC_TEXT_BUFFER - 1) // a longer line is cut
            line[n++] = char(c);
        c = fgetc(m_file);
    }
    // WriteString puts a blank after the caret, so this trim has to come before the comparison
    // that recognises null.
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
        --n;
    line[n] = '\0';
    if (strcmp(line, "^") == 0)
        return nullptr;
    return DuplicateString(line);
}

int ZCTextFileStream::ReadKeyword(int count, ...)
{
    // The arguments are copied out first because a va_list is walked once, while every word read
    // is compared with the whole list. A null keyword matches nothing but keeps its index.
    std::vector<const char*> keywords(size_t(count > 0 ? count : 0));
    va_list args;
    va_start(args, count);
    for (auto& k : keywords)
        k = va_arg(args, const char*);
    va_end(args);

    char word[ZC_TEXT_BUFFER];
    for (;;) {
        try {
            ReadString(word, sizeof word);
        } catch (const ZCException& e) {
            // Running out of words is the normal end of the search and gives -1. A closed stream
            // also counts as at its end, so it gives -1 too; other failures are thrown on.
            if (IsEof())
                return -1;
            throw ZCException(e.GetCode());
        }
        for (size_t i = 0; i < keywords.size(); ++i)
            if (keywords[i] && strcmp(word, keywords[i]) == 0)
                return int(i);
    }
}

int ZCTextFileStream::ReadLineInto(char* buffer, int size)
{
    if (!m_file || size < 2)
        throw ZCException(1);
    if (fgets(buffer, size, m_file))
        return 1;
    if (feof(m_file))
        return 0;
    throw ZCException(1);
}

void ZCTextFileStream::WriteInt(int32_t value)
{
    if (!m_file)
        throw ZCException(1);
    Print(fprintf(m_file, "%d ", int(value)));
}

void ZCTextFileStream::WriteLong(int32_t value) { WriteInt(value); }
void ZCTextFileStream::WriteShort(int16_t value) { WriteInt(value); }
void ZCTextFileStream::WriteByte(uint8_t value) { WriteInt(value); }

void ZCTextFileStream::WriteFloat(float value)
{
    if (!m_file)
        throw ZCException(1);
    Print(fprintf(m_file, "%f ", double(value)));
}

void ZCTextFileStream::WriteChar(char value)
{
    if (!m_file || fputc(static_cast<unsigned char>(value), m_file) == EOF)
        throw ZCException(1);
}

void ZCTextFileStream::WriteBlock(const void* buffer, int count)
{
    const char* bytes = static_cast<const char*>(buffer);
    for (int i = 0; i < count; ++i)
        WriteChar(bytes[i]);
}

void ZCTextFileStream::WriteString(const char* text)
{
    if (!m_file)
        throw ZCException(1);
    Print(fputs(text ? text : "^ ", m_file));
}

void ZCTextFileStream::WriteStrings(int count, ...)
{
    va_list args;
    va_start(args, count);
    try {
        for (int i = 0; i < count; ++i)
            WriteString(va_arg(args, const char*));
    } catch (...) {
        // va_end has to run on the way out as well, so the exception is caught and passed on.
        // Strings before the failing one have already been handed to the file.
        va_end(args);
        throw;
    }
    va_end(args);
}

void ZCTextFileStream::NewLine()
{
    if (!m_file)
        throw ZCException(1);
    Print(fputs("\n", m_file));
}
