// Command codes and sizes of the client protocol that the core itself uses.
#pragma once
#include <cstdint>

constexpr int BC_HEADER_SIZE = 16;
constexpr int BC_MAX_DATAGRAM = 512;
constexpr int BC_MAX_BODY = BC_MAX_DATAGRAM - BC_HEADER_SIZE;
constexpr uint16_t BC_PROTOCOL_VERSION = 3;

constexpr uint16_t BC_CMD_ACK = 10;
constexpr uint16_t BC_CMD_FORCED_LOGOFF = 40;
constexpr uint16_t BC_CMD_NOT_LOGGED_IN = 240;
constexpr uint16_t BC_CMD_MULTIPART = 870;
constexpr uint16_t BC_CMD_MULTIPART_REQUEST = 1490;

// Part header {index, count} and the inner header behind it in part 0.
constexpr int BC_PART_HEADER_SIZE = 2;
constexpr int BC_PART0_PREFIX = BC_PART_HEADER_SIZE + BC_HEADER_SIZE;
