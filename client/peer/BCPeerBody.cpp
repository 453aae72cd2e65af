// Writing and reading the bodies of peer packets.
#include "BCPeerBody.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <cstring>

// Builds the bodies of peer packets and takes received ones apart. The writers put the common
// block first: owner, type, text or contact list, then addresses, port and flags. ReadPeerBody
// reads the same order through a bounded reader, then picks the tail by command and type, and in
// most cases ends with the sequence. A read past the end throws inside the reader and comes out as
// a plain false. Multi-byte numbers are read low byte first. Of the status bits, only the first
// match is added: invisible, then do-not-disturb, then away.
uint32_t SetPeerStatusFlags(uint32_t flags, uint32_t ownerStatus)
{
    if (ownerStatus & BC_OWNER_STATUS_INVISIBLE)
        return flags | B_PEER_FLAG_INVISIBLE;
    if (ownerStatus & BC_OWNER_STATUS_DND)
        return flags | B_PEER_FLAG_DND;
    if (ownerStatus & BC_OWNER_STATUS_AWAY)
        return flags | B_PEER_FLAG_AWAY;
    return flags;
}

// Port 8080 is 0x1F90 and becomes 0x901F, or 36895. Bits above the low 16 are dropped.
uint32_t SwapPort(uint32_t port) { return ((port & 0xFF) << 8) | ((port >> 8) & 0xFF); }

static void WriteAddressBlock(ZCStream& out, const BCPeerSelf& self, uint32_t flags)
{
    out.WriteLong(int32_t(self.ip));
    out.WriteLong(int32_t(self.realIp));
    out.WriteLong(int32_t(self.port));
    out.WriteByte(self.connectionType);
    out.WriteLong(int32_t(flags));
}

void WriteCommonBlock(ZCStream& out, const BCPeerSelf& self, uint16_t type, const char* text, uint32_t flags)
{
    out.WriteLong(int32_t(self.uin));
    out.WriteShort(int16_t(type));
    if (type == B_PEER_TYPE_CONTACTS)
        out.WriteLong(0); // no list: its byte count stands in for the text
    else
        out.WriteString(text);
    WriteAddressBlock(out, self, flags);
}

// Must match what WriteContactListBlock writes after the byte count: 2 bytes for the number of
// contacts, then for each one 4 for the UIN, 2 for the string length, the nickname and its ending
// zero. Nicknames "abc" and "de" give 2 + 10 + 9 = 21. The reader refuses a block with bytes left
// over.
uint32_t ContactBlockLength(const std::vector<BCPeerContactItem>& contacts)
{
    uint32_t length = 2;
    for (const BCPeerContactItem& c : contacts)
        length += 7 + uint32_t(c.nickname.size());
    return length;
}

void WriteContactListBlock(ZCStream& out, const BCPeerSelf& self, const std::vector<BCPeerContactItem>& contacts,
                           uint32_t flags)
{
    out.WriteLong(int32_t(self.uin));
    out.WriteShort(int16_t(B_PEER_TYPE_CONTACTS));
    out.WriteLong(int32_t(ContactBlockLength(contacts)));
    out.WriteShort(int16_t(contacts.size()));
    for (const BCPeerContactItem& c : contacts) {
        out.WriteLong(int32_t(c.uin));
        out.WriteString(c.nickname.c_str());
    }
    WriteAddressBlock(out, self, flags);
}

// The UIN fills the address, port and flags fields too. No sequence follows, which is why
// ReadPeerBody returns early for a request of this type.
void WriteKeepAliveBody(ZCStream& out, uint32_t uin)
{
    BCPeerSelf self;
    self.uin = uin;
    self.ip = uin;
    self.realIp = uin;
    self.port = uin;
    self.connectionType = 1;
    WriteCommonBlock(out, self, B_PEER_TYPE_KEEPALIVE, "", uin);
}

namespace {

// A bounded reader over a received body; every read past the end throws.
class BodyReader {
public:
    // Keeps a pointer to the data without copying it, so the buffer must outlive the reader.
    BodyReader(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    int Left() const { return m_length - m_position; }
    uint8_t U8()
    {
        Need(1);
        return m_data[m_position++];
    }
    uint16_t U16()
    {
        Need(2);
        uint16_t v = uint16_t(m_data[m_position] | (m_data[m_position + 1] << 8));
        m_position += 2;
        return v;
    }
    uint32_t U32()
    {
        Need(4);
        const uint8_t* p = m_data + m_position;
        m_position += 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    // The length counts the stored bytes, the ending zero included: length 4 with "abc" and a zero
    // gives "abc". Text stops at the first zero, but the position moves by the full length, so the
    // next field is still found. Length 0 is an empty string.
    std::string Str()
    {
        int length = U16();
        if (length == 0)
            return std::string();
        Need(length);
        const char* p = reinterpret_cast<const char*>(m_data + m_position);
        m_position += length;
        return std::string(p, strnlen(p, size_t(length)));
    }

private:
    // Called before each access, which keeps m_position from ever passing m_length.
    void Need(int n)
    {
        if (n > Left())
            throw ZCException(1);
    }
    const uint8_t* m_data;
    int m_length;
    int m_position = 0;
};

void ReadExternalTail(BodyReader& in, BCPeerBody& out)
{
    out.application.type = in.U32();
    out.application.commandLine = in.Str();
    out.application.name = in.Str();
    out.application.extension = in.Str();
    out.application.path = in.Str();
    out.application.description = in.Str();
    out.externalValue = in.U32();
    // The sequence stands in the middle of this tail, so it is read here and ReadPeerBody returns
    // without calling ReadSequence.
    out.sequence = int16_t(in.U32() & 0xFFFF);
    out.hasSequence = true;
    out.application.serverCommandLine = in.Str();
    out.application.serverPath = in.Str();
    out.serverText = in.Str();
    out.serverRole = in.U32();
    // Two string lengths and a 4-byte value make the 8 bytes. With 20 bytes left, 20 / 8 allows 2
    // parameters, and a count of 3 throws before the loop starts.
    uint32_t count = in.U32();
    // Each parameter takes at least 8 bytes: a count the body cannot hold is refused.
    if (count > uint32_t(in.Left() / 8))
        throw ZCException(1);
    for (uint32_t i = 0; i < count; ++i) {
        BCPeerExternalParam p;
        p.name = in.Str();
        p.value = in.Str();
        p.mayChange = in.U32();
        out.params.push_back(p);
    }
}

void ReadSequence(BodyReader& in, BCPeerBody& out)
{
    // The upper half is dropped and the rest is signed: 0x0001FFFF gives -1.
    out.sequence = int16_t(in.U32() & 0xFFFF);
    out.hasSequence = true;
}

} // namespace

// Pass a fresh out: contacts and parameters are appended, and flags such as hasNickname are never
// cleared.
bool ReadPeerBody(const uint8_t* body, int length, uint16_t command, BCPeerBody& out)
{
    if (!body || length < 0)
        return false;
    BodyReader in(body, length);
    try {
        out.ownerUin = in.U32();
        out.type = in.U16();
        // Type 19 has a byte count where the text would be, in every body.
        if (out.type == B_PEER_TYPE_CONTACTS) {
            uint32_t count = in.U32();
            // The limit is tested first, so the cast to int sees only a count within it.
            if (count > uint32_t(BC_PEER_CONTACT_BLOCK_MAX) || int(count) > in.Left())
                return false;
            if (count) {
                // A reader of its own confines the list to its byte count, so a nickname length
                // cannot run into the address fields. The outer reader has not moved yet and skips
                // the same bytes afterwards.
                BodyReader block(body + (length - in.Left()), int(count));
                uint16_t n = block.U16();
                for (uint16_t i = 0; i < n; ++i) {
                    BCPeerContactItem c;
                    c.uin = block.U32();
                    c.nickname = block.Str();
                    out.contacts.push_back(c);
                }
                if (block.Left() != 0)
                    return false;
                for (uint32_t i = 0; i < count; ++i)
                    in.U8();
            }
        } else {
            out.text = in.Str();
        }
        out.ip = in.U32();
        out.realIp = in.U32();
        out.port = in.U32();
        out.connectionType = in.U8();
        out.flags = in.U32();

        // A hold has no tail of its own for any type; the sequence follows the common block
        // directly.
        if (command == B_PEER_HOLD) {
            ReadSequence(in, out);
            return true;
        }
        if (command == B_PEER_REQUEST && out.type == B_PEER_TYPE_KEEPALIVE)
            return true;
        switch (out.type) {
        case B_PEER_TYPE_CHAT:
            out.name = in.Str();
            out.tailPort = in.U32();
            out.tailPortSwapped = in.U32();
            break;
        case B_PEER_TYPE_FILE:
            // An acknowledgement and the other commands order the file fields differently. Values
            // without a field in BCPeerBody are still read, to keep the position right.
            if (command == B_PEER_ACK) {
                out.tailPort = in.U32();
                in.Str();
                in.U32();
                out.tailPortSwapped = in.U32();
            } else {
                out.tailPort = in.U32();
                out.name = in.Str();
                out.totalSize = in.U32();
                in.U32();
            }
            break;
        case B_PEER_TYPE_EXTERNAL:
            ReadExternalTail(in, out);
            return true;
        case B_PEER_TYPE_CONTACTS:
            if (command == B_PEER_REQUEST) {
                // In a contact request the text follows the common block, because the list took
                // its usual place.
                out.text = in.Str();
                out.tailPort = in.U32();
                out.tailPortSwapped = in.U32();
            }
            break;
        default:
            // A nickname stands before the sequence when the sender thought
            // us of version 3 or more.
            if (command == B_PEER_REQUEST && in.Left() > 4) {
                // The sequence needs the last 4 bytes, so anything beyond them is a string before
                // it. An empty nickname still sets hasNickname.
                out.nickname = in.Str();
                out.hasNickname = true;
            }
            break;
        }
        ReadSequence(in, out);
        return true;
    } catch (const ZCException&) {
        return false;
    }
}
