// Writing a page's text to its file in blocks.
#include "BCPagePacket.h"
#include <cstdarg>
#include <cstdio>

namespace {

// Collects a page's text in memory and moves it to the page file whenever a formatted write leaves
// 16384 bytes or more. Close writes the remainder and must come last: only its success keeps the
// file, and otherwise the destructor deletes it.
constexpr size_t kFlushAt = 16384;

} // namespace

std::string ReadReplyText(BCServerPacketBuffer& reply)
{
    char text[1024];
    return reply.GetString(text, sizeof text) ? std::string(text) : std::string();
}

BCPagePacket::BCPagePacket(BCPageOrder* owner, const BCPageFile& pageFile, uint32_t run)
    : order(owner), file(pageFile), generation(run)
{
    Reset();
}

BCPagePacket::~BCPagePacket()
{
    if (file.handle != INVALID_HANDLE_VALUE)
        CloseHandle(file.handle);
    if (!m_handedOver && file.path[0])
        DeleteFileA(file.path);
}

void BCPagePacket::Write(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (size_t(n) < sizeof text) {
        m_text.append(text, size_t(n));
    } else {
        // The first pass returned the full length, so this buffer fits exactly, with one byte for
        // the terminator. The argument list is used up and must be started again.
        std::string longer(size_t(n) + 1, '\0');
        va_start(args, format);
        vsnprintf(&longer[0], longer.size(), format, args);
        va_end(args);
        m_text.append(longer.data(), size_t(n));
    }
    if (m_text.size() >= kFlushAt && !Flush())
        failed = true;
}

bool BCPagePacket::Flush()
{
    DWORD written = 0;
    bool ok = file.handle != INVALID_HANDLE_VALUE
              && WriteFile(file.handle, m_text.data(), DWORD(m_text.size()), &written, nullptr)
              && written == m_text.size();
    // The text is dropped even when the write failed, so memory stays bounded; failed then makes
    // Close report the loss.
    m_text.clear();
    return ok;
}

bool BCPagePacket::Close()
{
    bool ok = Flush() && !failed;
    if (file.handle != INVALID_HANDLE_VALUE)
        CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    m_handedOver = ok;
    return ok;
}
