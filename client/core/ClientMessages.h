// The client's private window and thread messages, one name per number,
// sorted by number: WM_USER + n, with the decimal number, who sends it and
// what wParam and lParam carry.
#pragma once
#include <windows.h>

// clang-format off
constexpr UINT B_MSG_SOCKETS_EVENT    = WM_USER + 4;  // 1028: listener windows -> command window; wParam 4 register, 3 remove; lParam the listener
constexpr UINT BC_MSG_USER_QUERY      = WM_USER + 8;  // 1032: windows -> command window (sent); wParam 17 owner of UIN lParam, 18 forget window lParam's requests, 19 release transient user *(UIN*)lParam
constexpr UINT BC_MSG_USER_SEND       = WM_USER + 9;  // 1033: windows -> command window (sent); wParam 1 message, 3 file, 4 URL, other only sets; lParam the transient-user record
constexpr UINT BC_MSG_USER_MENU       = WM_USER + 10; // 1034: windows -> command window (sent); wParam POINT* on screen; lParam the transient-user record
constexpr UINT BC_MSG_CHAT_INVITE     = WM_USER + 12; // 1036: chat drop target -> command window; wParam the chat's port, lParam the UIN
constexpr UINT BC_MSG_COMMAND_QUIET_A = WM_USER + 13; // 1037: accepted and ignored by the command window
constexpr UINT BC_MSG_COMMAND_QUIET_B = WM_USER + 14; // 1038: accepted and ignored by the command window
constexpr UINT BC_MSG_PAGE_CHECK      = WM_USER + 33; // 1057: container -> page (sent), 0, 0; page -> wizard: refresh "Next >"
constexpr UINT BC_MSG_PAGE_CHECK_BACK = WM_USER + 34; // 1058: container -> page (sent), 0, 0; page -> wizard: refresh "< Back"
constexpr UINT BC_MSG_CHAT_CLOSE      = WM_USER + 36; // 1060: to a chat dialog: close request, 0, 0
constexpr UINT BC_MSG_PAGE_FORWARD    = WM_USER + 39; // 1063: container -> page (sent), 0, 0; page -> wizard: as "Next >"
constexpr UINT BC_MSG_PAGE_BACKWARD   = WM_USER + 40; // 1064: container -> page (sent), 0, 0
constexpr UINT BC_MSG_PAGE_ENTER      = WM_USER + 54; // 1078: page -> holder (posted), 0, 0: Enter in the page
constexpr UINT BC_MSG_WIZARD_DONE     = WM_USER + 58; // 1082: page -> wizard: the last button reads "Done"
constexpr UINT BC_MSG_WIZARD_CLOSE    = WM_USER + 59; // 1083: page -> wizard: the last button reads "Close"
constexpr UINT BC_MSG_WIZARD_CANCEL   = WM_USER + 60; // 1084: page -> wizard: the last button reads "Cancel"
constexpr UINT B_MSG_CLOSE_WINDOW     = WM_USER + 66; // 1090: window list -> window (posted), 0, 0: close yourself
constexpr UINT B_MSG_SOCKETS          = WM_USER + 76; // 1100: sockets thread -> command window; wParam event code, lParam the event object (the core deletes it)
constexpr UINT B_MSG_MAIL             = WM_USER + 77; // 1101: mail check -> command window; wParam result code, lParam count or object
constexpr UINT B_MSG_SESSION          = WM_USER + 79; // 1103: session thread -> command window; wParam event code, lParam a packet or nothing (the core deletes it)
// clang-format on
