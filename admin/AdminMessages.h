// Kestrim's one table of private window messages (decimal: direction, payload).
#pragma once
#include <windows.h>

constexpr UINT WM_ADMIN_PARAMS_CHANGED = WM_USER + 50;      // 1074: page -> main dialog, an administrator value changed
constexpr UINT WM_SERVER_PARAMS_CHANGED = WM_USER + 51;     // 1075: page -> main dialog, a server value changed
constexpr UINT WM_DEPARTMENTS_CHANGED = WM_USER + 59;       // 1083: main dialog -> Server Messages page, after Apply
constexpr UINT WM_ENABLE_TABS = WM_USER + 64;               // 1088: ODBC page -> main dialog, wParam nonzero enables
constexpr UINT WM_SOCKETS_ERROR = WM_USER + 66;             // 1090: main dialog -> itself, sockets library missing
constexpr UINT WM_REGISTRATION_FILE_CHANGED = WM_USER + 67; // 1091: watcher -> main dialog -> User Registration page
constexpr UINT WM_ASK_ADMIN_PASSWORD = WM_USER + 69;        // 1093: main dialog -> itself, the password prompt
constexpr UINT WM_DB_GET_USER_SHORT_FOUND = WM_USER + 56;   // 1080: worker reply, lParam the user's record
constexpr UINT WM_DB_GET_USER_SHORT_MISSING = WM_USER + 57; // 1081: worker reply, lParam the UIN
constexpr UINT WM_ADMIN_LIST_COLUMN_WIDTH = WM_USER + 1001; // 2025: list -> itself, wParam header, lParam column

// Mail through SMTP.
constexpr UINT WM_SMTP_DONE = WM_USER + 65; // 1089: SMTP client -> its dialog, wParam outcome (1, 2, 100-102), lParam state
