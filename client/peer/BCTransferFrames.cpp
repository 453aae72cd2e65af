// Writing and reading file-transfer frames.
#include "BCTransferFrames.h"
#include <cstring>

// Builds and parses the frames of a file transfer. Each writer puts a type byte first and then its
// fields in a fixed order; ReadTransferFrame switches on that byte and reads the same order back
// through FrameReader, so a change to a writer needs the same change in its case. FrameReader
// checks bounds and remembers the first failure, which lets the parser read all fields and test
// once at the end.
void WriteInitFrame(ZCStream& out, uint32_t entryCount, uint32_t totalBytes, uint32_t speed, const char* nickname)
{
    out.WriteByte(B_FT_INIT);
    // A placeholder field: the reader consumes these four bytes and drops them.
    out.WriteLong(0);
    out.WriteLong(int32_t(entryCount));
    out.WriteLong(int32_t(totalBytes));
    out.WriteLong(int32_t(speed));
    out.WriteString(nickname);
}

void WriteInitReplyFrame(ZCStream& out, uint32_t speed, const char* nickname)
{
    out.WriteByte(B_FT_INIT_REPLY);
    out.WriteLong(int32_t(speed));
    out.WriteString(nickname);
}

void WriteFileHeaderFrame(ZCStream& out, bool isDirectory, const char* name, const char* subDirectory, uint32_t size,
                          uint32_t time, uint32_t speed)
{
    out.WriteByte(B_FT_FILE_HEADER);
    out.WriteByte(isDirectory ? 1 : 0);
    out.WriteString(name);
    out.WriteString(subDirectory);
    out.WriteLong(int32_t(size));
    out.WriteLong(int32_t(time));
    out.WriteLong(int32_t(speed));
}

void WriteHeaderReplyFrame(ZCStream& out, uint32_t offset, uint32_t skip, uint32_t speed)
{
    out.WriteByte(B_FT_HEADER_REPLY);
    out.WriteLong(int32_t(offset));
    out.WriteLong(int32_t(skip));
    out.WriteLong(int32_t(speed));
}

void WriteSkipFrame(ZCStream& out, uint32_t fileNumber)
{
    out.WriteByte(B_FT_SKIP);
    out.WriteLong(int32_t(fileNumber));
}

void WriteSpeedFrame(ZCStream& out, uint32_t speed)
{
    out.WriteByte(B_FT_SPEED);
    out.WriteLong(int32_t(speed));
}

void WriteDataFrame(ZCStream& out, const void* data, int length)
{
    out.WriteByte(B_FT_DATA);
    // With no data the frame is just its type byte, which the reader accepts as a block of length
    // 0.
    if (length > 0)
        out.WriteBlock(data, length);
}

namespace {

// Once a read runs past the end, this and all later reads give 0 or an empty string without
// moving.
class FrameReader {
public:
    FrameReader(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    bool ok() const { return m_ok; }
    int Left() const { return m_length - m_position; }
    int Position() const { return m_position; }
    uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_data[m_position++];
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        const uint8_t* p = m_data + m_position;
        m_position += 4;
        // Lowest byte first: 10 27 00 00 in hex gives 10000.
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    std::string Str()
    {
        if (!Need(2))
            return std::string();
        int length = m_data[m_position] | (m_data[m_position + 1] << 8);
        m_position += 2;
        // An empty string is just its two length bytes and is no error; a length beyond the frame
        // fails the whole frame.
        if (length == 0 || !Need(length))
            return std::string();
        const char* p = reinterpret_cast<const char*>(m_data + m_position);
        m_position += length;
        // The text ends at the first zero byte, yet the position has moved past the full stated
        // length, so the next field is still found.
        return std::string(p, strnlen(p, size_t(length)));
    }

private:
    bool Need(int n)
    {
        if (n > Left())
            m_ok = false;
        // Returns the remembered state, so a short read that would fit after a failed one is
        // refused too.
        return m_ok;
    }
    const uint8_t* m_data;
    int m_length;
    int m_position = 0;
    bool m_ok = true;
};

} // namespace

bool ReadTransferFrame(const uint8_t* frame, int length, BCTransferFrame& out)
{
    if (!frame || length < 1)
        return false;
    FrameReader in(frame, length);
    out.type = in.U8();
    switch (out.type) {
    case B_FT_INIT:
        in.U32();
        out.entryCount = in.U32();
        out.totalBytes = in.U32();
        out.speed = in.U32();
        out.nickname = in.Str();
        break;
    case B_FT_INIT_REPLY:
        out.speed = in.U32();
        out.nickname = in.Str();
        break;
    case B_FT_FILE_HEADER:
        out.isDirectory = in.U8();
        out.name = in.Str();
        out.subDirectory = in.Str();
        out.size = in.U32();
        out.time = in.U32();
        out.speed = in.U32();
        break;
    case B_FT_HEADER_REPLY:
        out.offset = in.U32();
        out.skip = in.U32();
        out.speed = in.U32();
        break;
    case B_FT_SKIP:
        out.fileNumber = in.U32();
        break;
    case B_FT_SPEED:
        out.speed = in.U32();
        break;
    case B_FT_DATA:
        // Not copied: the pointer is good only as long as the caller's frame buffer. This path
        // returns before the speed limit below.
        out.data = frame + 1;
        out.dataLength = length - 1;
        return out.dataLength <= BC_FT_DATA_BLOCK;
    default:
        return true;
    }
    // A received speed above 100 is cut, so 250 becomes 100. Bytes left over after the last field
    // are not an error.
    if (out.speed > 100)
        out.speed = 100;
    return in.ok();
}
