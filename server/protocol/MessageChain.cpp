// Message heads and texts cut into packets.
#include "MessageChain.h"

namespace {

constexpr uint32_t BC_MESSAGE_HEAD = 8; // UIN, type, length

} // namespace

bool MessageHeadFits(BCServerPacket* first, uint32_t at, uint32_t skip)
{
    const uint32_t length = first->GetLength();
    // Comparing length with at first keeps the unsigned subtraction from wrapping.
    if (length < at || length - at < BC_MESSAGE_HEAD)
        return false;
    // Read as signed, so a claimed length of 0x8000 or more is refused.
    const int16_t n = int16_t(first->GetU16At(at + 6));
    if (n < 0)
        return false;
    uint32_t available = length - at - BC_MESSAGE_HEAD;
    // A packet no longer than skip adds nothing; subtracting regardless would wrap to a huge
    // count.
    for (BCServerPacket* p = first->chain; p; p = p->chain)
        if (p->GetLength() > skip)
            available += p->GetLength() - skip;
    return uint32_t(n) <= available;
}

BCServerPacket* AllocMessagePacket(int n)
{
    BCPacketChain built;
    for (int i = 0; i < (n < 1 ? 1 : n); ++i) {
        BCServerPacket* p = AllocPacket();
        if (!p) {
            // The caller gets the whole chain or nothing.
            FreePacketChain(built.head);
            return nullptr;
        }
        built.Append(p);
    }
    return built.head;
}

BCServerPacket* BuildMessageChain(uint16_t command, bool asParts, uint32_t firstField, uint16_t type,
                                  const uint8_t* text, uint16_t n)
{
    const bool split = asParts || uint32_t(n) > BC_MESSAGE_CHUNK;
    // Once split, the head counts against the first packet's 470 bytes. 470 bytes not sent as
    // parts fit one packet; 471 make 479 with the head, so two packets carrying 462 and 9.
    const uint32_t headed = uint32_t(n) + (split ? BC_MESSAGE_HEAD : 0);
    const uint32_t count = headed == 0 ? 1 : (headed + BC_MESSAGE_CHUNK - 1) / BC_MESSAGE_CHUNK;
    BCServerPacket* head = AllocMessagePacket(int(count));
    uint32_t at = 0;
    uint32_t index = 0;
    // With no memory head is null, the loop is skipped and null is returned. The longest text,
    // 65535 bytes, needs 140 packets, so count fits its byte.
    for (BCServerPacket* p = head; p; p = p->chain, ++index) {
        if (asParts && index == 0) {
            p->SetupContainer(command, uint8_t(count));
        } else if (asParts) {
            p->SetCommand(BC_CMD_MULTIPART);
            p->PutU8(uint8_t(index));
            p->PutU8(uint8_t(count));
        } else {
            p->SetCommand(command);
        }
        if (index == 0) {
            p->PutU32(firstField);
            p->PutU16(type);
            p->PutU16(n);
        }
        // Must agree with the count above, or text would be left over after the last packet.
        const uint32_t room = split && index == 0 ? BC_MESSAGE_CHUNK - BC_MESSAGE_HEAD : BC_MESSAGE_CHUNK;
        const uint32_t chunk = n - at < room ? n - at : room;
        p->PutBytes(text + at, chunk);
        at += chunk;
    }
    return head;
}
