// Binary file stream over stdio: short reads and writes throw ZCException(1).
#include "ZCFileStream.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <windows.h>
#include <io.h>
#include <climits>
#include <cstring>

// Moves the bytes behind the inherited typed reads and writes to and from one stdio file. Take and
// Put turn a closed stream, a negative count or a short transfer into ZCException(1), while Seek,
// Flush and ReadInto report failure through their result. The FILE pointer is the whole state and
// is null while closed.
ZCFileStream::~ZCFileStream() { Close(); }

void ZCFileStream::Open(const char* name, uint32_t mode)
{
    Close();
    const char* how = mode == ZC_MODE_READ ? "rb" : mode == ZC_MODE_WRIT ? "wb" : mode == ZC_MODE_APPN ? "ab" : "rb+";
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

void ZCFileStream::Take(void* out, int n)
{
    if (!m_file || n < 0)
        throw ZCException(1);
    // The n bytes count as one item, so a short read returns 0 items. Zero is left out because
    // fread returns 0 for it, which would look like a failure.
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

int ZCFileStream::Seek(long position) { return m_file && fseek(m_file, position, SEEK_SET) == 0 ? 1 : 0; }

long ZCFileStream::Tell() { return m_file ? ftell(m_file) : -1; }

int ZCFileStream::Flush()
{
    // Out of the C library's buffer and the system's cache: what counts as
    // written must survive a crash of the machine too.
    if (!m_file || fflush(m_file) != 0)
        return 0;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) ? 1 : 0;
}

int ZCFileStream::ReadInto(ZCMemoryStream& target, int n)
{
    if (!m_file || n <= 0)
        return 0;
    int position = target.GetPosition();
    // Compared by subtraction, since position + n could overflow an int. Failing here or in
    // Reserve leaves the file position unmoved.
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
