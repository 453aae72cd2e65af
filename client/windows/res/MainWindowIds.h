// Templates and controls of the main window and the password dialog.
#pragma once

#define IDD_MAIN_WINDOW 111
#define IDD_CONNECT 171

#define IDC_MAIN_MENU_BUTTON 1109
#define IDC_MAIN_CONTACTS 107
#define IDC_MAIN_STATUS 109

#define IDC_CONNECT_SAVE 1031
#define IDC_CONNECT_USER 1158
#define IDC_CONNECT_PASSWORD 1159
#define IDC_CONNECT_PROMPT 1232
#define IDC_CONNECT_OWNERS 1349
