// Command codes and sizes of the client protocol, shared by the server and
// the client.
#pragma once
#include <cstdint>

constexpr int BC_HEADER_SIZE = 16;
constexpr int BC_MAX_DATAGRAM = 512;
constexpr int BC_MAX_BODY = BC_MAX_DATAGRAM - BC_HEADER_SIZE;
constexpr uint16_t BC_PROTOCOL_VERSION = 3;

constexpr uint16_t BC_CMD_ACK = 10;
constexpr uint16_t BC_CMD_BUSY = 30;
constexpr uint16_t BC_CMD_FORCED_LOGOFF = 40;
constexpr uint16_t BC_CMD_USER_ONLINE = 110;
constexpr uint16_t BC_CMD_USER_OFFLINE = 120;
constexpr uint16_t BC_CMD_LIST_UPDATE = 130;
constexpr uint16_t BC_CMD_SEARCH_ROW = 140;
constexpr uint16_t BC_CMD_SEARCH_END = 160;
constexpr uint16_t BC_CMD_NOT_LOGGED_IN = 240;
constexpr uint16_t BC_CMD_ALREADY_CONNECTED = 250;
constexpr uint16_t BC_CMD_MESSAGE = 260;
constexpr uint16_t BC_CMD_SEND_MESSAGE = 270;
constexpr uint16_t BC_CMD_RELAY_ANSWER = 350;
constexpr uint16_t BC_CMD_RELAY_REQUEST = 360;
constexpr uint16_t BC_CMD_STATUS_CHANGED = 420;
constexpr uint16_t BC_CMD_CONTACT_LIST_DONE = 540;
constexpr uint16_t BC_CMD_MULTIPART = 870;
constexpr uint16_t BC_CMD_REGISTRATION_INFO = 890;
constexpr uint16_t BC_CMD_REGISTRATION_RESULT = 900;
constexpr uint16_t BC_CMD_BROADCAST = 930;
constexpr uint16_t BC_CMD_STORED_MESSAGE = 1110;
constexpr uint16_t BC_CMD_SEARCH = 1480;
constexpr uint16_t BC_CMD_MULTIPART_REQUEST = 1490;
constexpr uint16_t BC_CMD_REGISTRATION = 1510;
constexpr uint16_t BC_CMD_GET_SERVER_MESSAGES = 1540;
constexpr uint16_t BC_CMD_SERVER_MESSAGE = 1550;
constexpr uint16_t BC_CMD_USER_BROADCAST = 1560;

// Part header {index, count} and the inner header behind it in part 0.
constexpr int BC_PART_HEADER_SIZE = 2;
constexpr int BC_PART0_PREFIX = BC_PART_HEADER_SIZE + BC_HEADER_SIZE;

// Request parts cut from a long request: at most this much body each.
constexpr int BC_PART_CHUNK = 470;

// Client requests and the session's own packets.
constexpr uint16_t BC_CMD_LOGIN_ANSWER = 90;
constexpr uint16_t BC_CMD_CONTAINER = 530;
constexpr uint16_t BC_CMD_LOGIN = 1000;
constexpr uint16_t BC_CMD_CHECK_PASSWORD = 1010;
constexpr uint16_t BC_CMD_CONTACT_LIST = 1030;
constexpr uint16_t BC_CMD_KEEPALIVE = 1070;
constexpr uint16_t BC_CMD_LOGOFF = 1080;
constexpr uint16_t BC_CMD_PING = 1310;
