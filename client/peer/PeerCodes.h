// Codes of the direct client-to-client protocol: peer commands, request
// types, request flags and answer codes, as both ends put them on the wire.
#pragma once
#include <cstdint>

// Peer-protocol version this client speaks and announces.
constexpr uint16_t B_PEER_VERSION = 2;

constexpr uint16_t B_PEER_CANCEL = 2000;
constexpr uint16_t B_PEER_ACK = 2010;
constexpr uint16_t B_PEER_HELLO = 2020;
constexpr uint16_t B_PEER_REQUEST = 2030;
constexpr uint16_t B_PEER_KEEPALIVE = 2050;
constexpr uint16_t B_PEER_HOLD = 2060;

// Request types (the 16-bit type of every body).
constexpr uint16_t B_PEER_TYPE_MESSAGE = 1;
constexpr uint16_t B_PEER_TYPE_CHAT = 2;
constexpr uint16_t B_PEER_TYPE_FILE = 3;
constexpr uint16_t B_PEER_TYPE_URL = 4;
constexpr uint16_t B_PEER_TYPE_EXTERNAL = 10;
constexpr uint16_t B_PEER_TYPE_CONTACTS = 19;
constexpr uint16_t B_PEER_TYPE_AWAY_QUERY = 1000;
constexpr uint16_t B_PEER_TYPE_DND_QUERY = 1001;
constexpr uint16_t B_PEER_TYPE_KEEPALIVE = 1002;
constexpr uint16_t B_PEER_TYPE_RANDOM_QUERY = 1003;

// Request flags.
constexpr uint32_t B_PEER_FLAG_NORMAL = 0x100000;
constexpr uint32_t B_PEER_FLAG_URGENT = 0x200000;
constexpr uint32_t B_PEER_FLAG_TO_LIST = 0x400000;
constexpr uint32_t B_PEER_FLAG_INVISIBLE = 0x800000;
constexpr uint32_t B_PEER_FLAG_AWAY = 0x1000000;
constexpr uint32_t B_PEER_FLAG_DND = 0x2000000;

// The owner's status flags that give the status bits.
constexpr uint32_t BC_OWNER_STATUS_AWAY = 0x1;
constexpr uint32_t BC_OWNER_STATUS_DND = 0x10;
constexpr uint32_t BC_OWNER_STATUS_INVISIBLE = 0x100;

// Answer codes (flags field of replies, cancels and holds).
constexpr uint32_t B_PEER_ANSWER_ACCEPTED = 0;
constexpr uint32_t B_PEER_ANSWER_REFUSED = 1;
constexpr uint32_t B_PEER_ANSWER_NO_PROGRAM = 2;
constexpr uint32_t B_PEER_ANSWER_AWAY = 4;
constexpr uint32_t B_PEER_ANSWER_DND_URGENT = 9;
constexpr uint32_t B_PEER_ANSWER_DND = 10;
constexpr uint32_t B_PEER_ANSWER_DND_TEXT = 11;
constexpr uint32_t B_PEER_ANSWER_INBOX = 12;
constexpr uint32_t B_PEER_ANSWER_HOLD = 13;

// Sockets-window orders and results (wParam of B_MSG_SOCKETS).
constexpr int BC_SOCK_SETTINGS = 101;
constexpr int BC_SOCK_CONNECTED = 103;
constexpr int BC_SOCK_CLOSE_ALL = 104;
constexpr int BC_SOCK_LOST = 105;
constexpr int BC_SOCK_PACKET = 115;
constexpr int BC_SOCK_REQUEST = 118;
constexpr int BC_SOCK_REPLY = 119;
constexpr int BC_SOCK_CANCEL = 120;
constexpr int BC_SOCK_DROP = 121;
constexpr int BC_SOCK_FAILED = 122;
constexpr int BC_SOCK_QUEUED = 123;
constexpr int BC_SOCK_OWNER_UIN = 124;
constexpr int BC_SOCK_CLOSE_UIN = 133;
constexpr int BC_SOCK_UNREACHABLE = 142;

// Mail-check orders (wParam of B_MSG_MAIL).
constexpr int BC_MAIL_START = 101;
constexpr int BC_MAIL_FAILED = 102;
constexpr int BC_MAIL_QUIT = 104;

// A receiver holds at most this much of a contact-list block.
constexpr int BC_PEER_CONTACT_BLOCK_MAX = 512;
