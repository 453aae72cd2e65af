// The server's private thread messages, one name per number (WM_USER is
// 1024). The sockets' and worker threads' own messages (1025 to 1027, 1031
// to 1033, 1035) belong to the base library and are named in its headers.
#pragma once
#include <windows.h>

// A request changes hands. Main -> database thread: run it (0, the request
// packet). Database thread -> main: its replies (the thread's index, the
// request packet with the reply packets chained behind it). Main -> web
// thread: the page file is written (BC_PAGE_READY) or could not be
// (BC_WEB_PAGE_FAILED), lParam the connection; every connection that went
// out with BC_WEB_WRITE_PAGE comes back exactly once.
constexpr UINT BC_MSG_REQUEST = WM_USER + 10; // 1034
// Database thread -> main: request parts already stored, to be freed (the
// thread's index, the first packet of their chain).
constexpr UINT BC_MSG_DB_RELEASE = WM_USER + 13; // 1037
// A step of a web page. Web -> main: BC_WEB_WRITE_PAGE or
// BC_WEB_CONNECTION_ENDED, lParam the connection. Database thread -> main:
// BC_PAGE_READY, lParam the page packet with the page's data. Web thread ->
// itself: BC_WEB_SEND_CHUNK, lParam the connection.
constexpr UINT BC_MSG_PAGE = WM_USER + 32; // 1056

// The wParam codes of BC_MSG_REQUEST and BC_MSG_PAGE for pages.
constexpr WPARAM BC_PAGE_READY = 1059;
constexpr WPARAM BC_WEB_WRITE_PAGE = 1060; // write the page for this connection's request
constexpr WPARAM BC_WEB_CONNECTION_ENDED = 1061;
constexpr WPARAM BC_WEB_PAGE_FAILED = 1062; // no page could be written
constexpr WPARAM BC_WEB_SEND_CHUNK = 1064;  // send the next block of the file
