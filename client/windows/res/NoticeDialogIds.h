// Templates and controls of the small dialogs that other windows run.
#pragma once

#define IDD_CHOICE 145
#define IDD_TEXT_ENTRY 181
#define IDD_NOTICE 1561
#define IDD_WARNING 1562

#define IDC_WARNING_CHECK 1000
#define IDC_CHOICE_BUTTON_2 1023
#define IDC_CHOICE_BUTTON_1 1024
#define IDC_CHOICE_TEXT 1025
#define IDC_TEXT_ENTRY_EDIT 1025
#define IDC_CHOICE_BUTTON_3 1026
#define IDC_CHOICE_BUTTON_4 1027
#define IDC_TEXT_ENTRY_PROMPT 1252
#define IDC_NOTICE_LINK 1313
#define IDC_NOTICE_TEXT 1314
#define IDC_WARNING_TEXT 1321
