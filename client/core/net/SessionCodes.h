// Codes of the session window's orders and reports (the wParam of the
// session message) and the fixed values of the session's timing.
#pragma once
#include <cstdint>

enum BCSessionCode : uint32_t {
    B_SESS_SOCKS_AUTH_FAILED = 0,
    B_SESS_SOCKS_FAILED = 9,
    B_SESS_SOCKS_REFUSED = 12,
    B_SESS_START = 15,
    B_SESS_QUIT = 16,
    B_SESS_CONNECT = 101,
    B_SESS_CONNECT_FAILED = 102,
    B_SESS_CONNECTED = 103,
    B_SESS_DISCONNECT = 104,
    B_SESS_SEND = 107,
    B_SESS_SEND_KEEPALIVE = 108,
    B_SESS_SEND_PING = 109,
    B_SESS_REQUEST_FAILED = 110,
    B_SESS_REQUEST_ACKED = 111,
    B_SESS_LOST = 112,
    B_SESS_PACKET = 115,
    B_SESS_SUBPACKET = 116,
    B_SESS_SET_UIN = 124,
    B_SESS_NOT_CONNECTED = 126,
    B_SESS_OUT_OF_RANGE = 131,
    B_SESS_PROXY_NOT_FOUND = 136,
    B_SESS_SOCKS5_FAILED = 137,
    B_SESS_PROXY_ADDRESS = 139,
    B_SESS_SOCKET_CLOSED = 143,
};

// Reasons for closing a session, sent in the log-off.
enum BCCloseReason : uint16_t {
    B_CLOSE_FAILURE = 0,
    B_ERROR_WRITING_SOCKET = 1,
    B_MAX_SERIAL = 2,
    B_KEEPALIVE_ACK = 3,
    B_MESSAGE_ACK = 4,
    B_USER_DISCONNECTED = 5,
    B_SC_DISCONNECTED = 6,
    B_SC_NOT_REGISTERD = 7,
    B_SOCKS_CLOSE = 8,
};

// The log-off's text of a reason, or null for reasons without one.
const char* CloseReasonText(uint16_t reason);

constexpr unsigned BC_SESSION_TIMER = 12344;
constexpr unsigned BC_SESSION_TIMER_PERIOD = 5000;
// Received packets waiting for their turn; more are neither acked nor kept.
constexpr int BC_IN_ORDER_LIMIT = 1024;
