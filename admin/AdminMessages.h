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

// The database worker: requests to its agent window (wParam the sequence)
// and its replies to the reply window (wParam the same sequence).
constexpr UINT WM_DB_UPDATE_USER = WM_USER + 31;             // 1055: lParam a BCUserRecord; reply lParam the code
constexpr UINT WM_DB_INSERT_USER = WM_USER + 32;             // 1056: lParam a BCUserRecord; reply lParam the code
constexpr UINT WM_DB_CONNECT = WM_USER + 33;                 // 1057: sent, lParam a BCDbConnectRequest; 1 connected
constexpr UINT WM_DB_QUIT = WM_USER + 34;                    // 1058: sent once, then posted once
constexpr UINT WM_DB_DELETE_OFFLINE_MESSAGES = WM_USER + 35; // 1059: lParam a UIN; reply lParam the code
constexpr UINT WM_DB_DELETE_USER = WM_USER + 36;             // 1060: lParam a UIN
constexpr UINT WM_DB_USER_DELETED = WM_USER + 37;            // 1061: reply, lParam the UIN
constexpr UINT WM_DB_USER_NOT_DELETED = WM_USER + 38;        // 1062: reply, lParam the code
constexpr UINT WM_DB_SEARCH_FULL = WM_USER + 39;             // 1063: lParam a BCUserSearch or 0; reply a BCUserBatch
constexpr UINT WM_DB_SEARCH_SHORT = WM_USER + 40;            // 1064: as 1063, short records
constexpr UINT WM_DB_SEARCH_DONE = WM_USER + 41;             // 1065: reply, lParam the code (100 no more rows)
constexpr UINT WM_DB_LIST_UINS = WM_USER + 44;               // 1068: request; reply lParam a BCUinList
constexpr UINT WM_DB_LIST_UINS_FAILED = WM_USER + 45;        // 1069: reply, lParam 0
constexpr UINT WM_DB_STORE_SERVER_MESSAGE = WM_USER + 46;    // 1070: lParam a BCServerMessage
constexpr UINT WM_DB_DELETE_SERVER_MESSAGE = WM_USER + 47;   // 1071: lParam the date; reply lParam the code
constexpr UINT WM_DB_GET_USER = WM_USER + 52;                // 1076: lParam a UIN
constexpr UINT WM_DB_GET_USER_FOUND = WM_USER + 53;          // 1077: reply, lParam a BCUserRecord
constexpr UINT WM_DB_GET_USER_MISSING = WM_USER + 54;        // 1078: reply, lParam the UIN
constexpr UINT WM_DB_GET_USER_SHORT = WM_USER + 55;          // 1079: lParam a UIN; replies 1080 and 1081
constexpr UINT WM_DB_SERVER_MESSAGE_STORED = WM_USER + 60;   // 1084: reply, lParam the BCServerMessage
constexpr UINT WM_DB_SERVER_MESSAGE_FAILED = WM_USER + 61;   // 1085: reply, lParam the code
constexpr UINT WM_DB_STORE_OFFLINE_MESSAGE = WM_USER + 63;   // 1087: lParam a BCOfflineMessageRequest; reply the code
constexpr UINT WM_DB_DISABLE_TEXT_CHANGED = WM_USER + 70;    // 1094: sent, lParam the new text; returns the code

// Mail through SMTP.
constexpr UINT WM_SMTP_DONE =
    WM_USER + 65; // 1089: SMTP client -> its dialog, wParam outcome (1, 2, 100-102), lParam state

// The user sheet.
constexpr UINT WM_NEXT_FREE_UIN =
    WM_USER + 68; // 1092: sheet or Main page -> Main page, lParam 1 also empties the names
