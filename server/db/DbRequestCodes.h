// The database requests that are no client command, and the replies that
// are never sent as they are: what the web pages and the reply router name
// without the database thread's class.
#pragma once
#include <cstdint>

// A reply command that is never sent: the database thread stored a server
// message and the main thread is to announce it. Body: 32-bit date, 16-bit
// type, 32-bit category.
constexpr uint16_t BC_DB_ANNOUNCE_SERVER_MESSAGE = 1550;

// Web page requests: 1120 and 1530 for the gateway, answered to the page writer.
constexpr uint16_t BC_DB_WEB_INFO = 21120;
constexpr uint16_t BC_DB_WEB_FULL_INFO = 21530;
// Every UIN of the users table for the users page: 32-bit UINs, ascending,
// in the reply and the packets chained behind it; command 0 on failure.
constexpr uint16_t BC_DB_WEB_ROSTER = 21000;

// Replies that are never sent as they are. The database could not execute a
// request: body 16-bit the request's command; its asker is told busy.
constexpr uint16_t BC_DB_UNAVAILABLE = 21030;
// A client's message for a user off line is in the table: its sender gets
// the acknowledgement now.
constexpr uint16_t BC_DB_STORED = 21270;
