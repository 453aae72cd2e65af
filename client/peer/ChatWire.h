// The hand-shake frames of a chat connection: hello, welcome, address
// block and participant records, written into a send stream and read from
// one received frame with every field bounded by the frame.
#pragma once
#include "BCNetSettings.h"
#include "ChatCodes.h"
#include "ZCMemoryStream.h"
#include <windows.h>
#include <cstdint>

// Reads the fields of one whole frame; a field past its end or a string
// longer than its buffer throws ZCException and consumes nothing more.
class BCChatFrameReader {
public:
    BCChatFrameReader(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint16_t U16NetworkOrder();
    // A string into a buffer of size bytes with its terminator; an absent
    // string reads as empty.
    void String(char* buffer, int size);
    int Remaining() const { return m_length - m_position; }

private:
    void Need(int count) const;

    const uint8_t* m_data;
    int m_length;
    int m_position = 0;
};

struct BCChatHello {
    uint32_t chatVersion = 0;
    int32_t minusVersion = 0;
    uint32_t uin = 0;
    char nick[BC_CHAT_NICK_SIZE] = {};
    uint16_t chatPort = 0; // host order once read
    COLORREF pen = 0;
    COLORREF back = 0;
};

struct BCChatWelcome {
    uint32_t chatVersion = 0;
    uint32_t uin = 0;
    char nick[BC_CHAT_NICK_SIZE] = {};
    COLORREF pen = 0;
    COLORREF back = 0;
};

// A member's font as the address block and the font codes carry it.
struct BCChatFont {
    int32_t height = 12; // points
    uint32_t effects = 0;
    char face[BC_CHAT_FACE_SIZE] = {};
    uint8_t charSet = DEFAULT_CHARSET;
    uint8_t pitchAndFamily = 0;
};

// One member of the host's list, full or short.
struct BCChatListRecord {
    BCPeerEndpoint endpoint;
    uint32_t chatVersion = 0;
};

constexpr int BC_CHAT_FULL_RECORD_SIZE = 29;
constexpr int BC_CHAT_SHORT_RECORD_SIZE = 6;

void WriteChatHello(ZCMemoryStream& out, const BCNetSettings& own, COLORREF pen, COLORREF back);
BCChatHello ReadChatHello(BCChatFrameReader& in);
void WriteChatWelcome(ZCMemoryStream& out, const BCNetSettings& own, COLORREF pen, COLORREF back);
BCChatWelcome ReadChatWelcome(BCChatFrameReader& in);
void WriteChatAddressBlock(ZCMemoryStream& out, const BCPeerEndpoint& own, const BCChatFont& font);
// Fields 1 to 7 into the record, the font into font (height clamped,
// effects masked).
void ReadChatAddressBlock(BCChatFrameReader& in, BCPeerEndpoint& peer, BCChatFont& font);
void WriteChatListRecord(ZCMemoryStream& out, const BCPeerEndpoint& member, uint32_t chatVersion, bool full);
BCChatListRecord ReadChatListRecord(BCChatFrameReader& in, bool full);
