// The history window's template and controls.
#pragma once

#define IDD_HISTORY 136

#define IDC_HISTORY_SAVE_AS 3
#define IDC_HISTORY_FIND 4
// Not 2: Esc closes the window, it never deletes.
#define IDC_HISTORY_DELETE 1026
#define IDC_HISTORY_LIST_OUTBOX 111
#define IDC_HISTORY_MESSAGES 1002
#define IDC_HISTORY_LIST_0 1022
#define IDC_HISTORY_DELETE_ALL 1023
#define IDC_HISTORY_LIST_1 1024
#define IDC_HISTORY_LIST_2 1025
#define IDC_HISTORY_LAST_FIRST 1031
#define IDC_HISTORY_TABS 1140
#define IDC_HISTORY_SEND_NOW 1302
