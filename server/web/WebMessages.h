// Thread messages between the web thread and the main server thread.
#pragma once
#include <windows.h>

// Web thread -> main thread (and the web thread to itself for 1064).
constexpr UINT BC_MSG_WEB_REQUEST = 1056;
constexpr WPARAM BC_WEB_WRITE_PAGE = 1060; // write the page for this connection's request
constexpr WPARAM BC_WEB_CONNECTION_ENDED = 1061;
constexpr WPARAM BC_WEB_SEND_CHUNK = 1064; // send the next block of the file
// Main thread -> web thread. Every connection that went out with 1060 comes
// back exactly once, with one of these two.
constexpr UINT BC_MSG_WEB_PAGE_DONE = 1034;
constexpr WPARAM BC_WEB_PAGE_WRITTEN = 1059; // the page file is written: serve it
constexpr WPARAM BC_WEB_PAGE_FAILED = 1062;  // no page could be written
