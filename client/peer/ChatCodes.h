// The numbers of a multi-party chat: stream control codes, the events its
// sockets report to the chat window, versions and the sizes the wire holds.
#pragma once
#include "ClientMessages.h"
#include <cstdint>

// Versions: the chat version opens every hello and welcome; the hello
// carries the negated protocol version.
constexpr uint32_t BC_CHAT_VERSION = 100;
constexpr int32_t BC_CHAT_PROTOCOL_VERSION = 2;

// Control codes of the chat stream; 19 and above are text.
enum BCChatCode : uint8_t {
    BC_CHAT_PEN_COLOR = 0,
    BC_CHAT_BACK_COLOR = 1,
    BC_CHAT_KICK_REQUEST = 2,
    BC_CHAT_FOCUS_IN = 3,
    BC_CHAT_FOCUS_OUT = 4,
    BC_CHAT_VOTE_FOR = 5,
    BC_CHAT_VOTE_AGAINST = 6,
    BC_CHAT_BEEP = 7,
    BC_CHAT_BACKSPACE = 8,
    BC_CHAT_KICKED = 9,
    BC_CHAT_KEEP_ALIVE = 10,
    BC_CHAT_LEAVE = 11,
    BC_CHAT_DROP = 12,
    BC_CHAT_NEW_LINE = 13,
    BC_CHAT_YOU_WERE_KICKED = 14,
    BC_CHAT_NOT_KICKED = 15,
    BC_CHAT_FONT = 16,
    BC_CHAT_FONT_EFFECTS = 17,
    BC_CHAT_FONT_SIZE = 18,
    BC_CHAT_FIRST_TEXT = 19,
};

// Events of the chat sockets to the chat window (wParam of B_WM_CHAT_EVENT).
enum BCChatEvent : WPARAM {
    BC_CHAT_EV_FAILED = 0,
    BC_CHAT_EV_CONNECT_FAILED = 9,
    BC_CHAT_EV_CONNECT_REFUSED = 12,
    BC_CHAT_EV_LOST = 101,
    BC_CHAT_EV_JOINED = 103,
    BC_CHAT_EV_FIRST_CONTACT = 104,
    BC_CHAT_EV_LISTED = 105,
    BC_CHAT_EV_CONNECT_LISTED = 106,
    BC_CHAT_EV_ACCEPTED = 107,
    BC_CHAT_EV_LEFT = 108,
    // The window's own: the waiting dialog was closed.
    BC_CHAT_EV_ABORTED = 109,
    BC_CHAT_EV_YOU_WERE_KICKED = 110,
    BC_CHAT_EV_DROPPED = 111,
    // The kick dialog closed.
    BC_CHAT_EV_KICK_DIALOG_GONE = 112,
    BC_CHAT_EV_NOT_KICKED = 113,
    BC_CHAT_EV_KICKED = 114,
    // This side's vote removed the target.
    BC_CHAT_EV_VOTED_OUT = 115,
    // A heap text (new[]) saying who left.
    BC_CHAT_EV_USER_LEFT = 116,
    // Nobody is left.
    BC_CHAT_EV_LAST_LEFT = 117,
};

// The kick traffic, posted with the sender's UIN and the target's.
constexpr UINT BC_CHAT_MSG_VOTE_FOR = BC_MSG_PAGE_CHECK;
constexpr UINT BC_CHAT_MSG_VOTE_AGAINST = BC_MSG_PAGE_CHECK_BACK;
constexpr UINT BC_CHAT_MSG_KICK_REQUEST = B_WM_CHAT_KICK_REQUEST;
// To a chat window or dialog: close now.
constexpr UINT BC_CHAT_MSG_CLOSE = BC_MSG_CHAT_CLOSE;
// The IRC input -> its chat window: the height it asks for.
constexpr UINT BC_CHAT_MSG_INPUT_HEIGHT = BC_MSG_ADDRESS_NODE_ADDED;

// Send types of the chat connections: 1 marks the last bytes before the
// participant goes, 2 the joiner's address block.
constexpr uintptr_t BC_CHAT_SEND_PLAIN = 0;
constexpr uintptr_t BC_CHAT_SEND_LAST = 1;
constexpr uintptr_t BC_CHAT_SEND_ADDRESS = 2;

// Limits: nick and face buffers with their terminators, the receive
// buffer of a stream, the font heights a member may announce.
constexpr int BC_CHAT_NICK_SIZE = 100;
constexpr int BC_CHAT_FACE_SIZE = 32;
constexpr int BC_CHAT_RECEIVE_SIZE = 2060;
constexpr int32_t BC_CHAT_MIN_HEIGHT = 1;
constexpr int32_t BC_CHAT_MAX_HEIGHT = 999;
constexpr uint32_t BC_CHAT_EFFECT_MASK = 0xF;

// The outcome record of events 113 and 114, freed by the window.
struct BCChatVoteRecord {
    uint32_t senderUin;
    uint32_t uin;
    uint8_t votesFor;
    uint8_t votesAgainst;
};

// A font height from the wire within what a format can hold.
inline int32_t ClampChatHeight(int32_t height)
{
    return height < BC_CHAT_MIN_HEIGHT ? BC_CHAT_MIN_HEIGHT : height > BC_CHAT_MAX_HEIGHT ? BC_CHAT_MAX_HEIGHT : height;
}
