// Resource ids of the framework tests' templates, strings and menus.
#pragma once
#define IDD_TEST_FORM 100
#define IDD_TEST_OWNERDRAW 101
#define IDD_TEST_SMALL 102
#define IDD_TEST_FILE_TEMPLATE 103
#define IDC_NAME 1001
#define IDC_COUNT 1002
#define IDC_ENABLED 1003
#define IDC_RADIO_FIRST 1004
#define IDC_RADIO_SECOND 1005
#define IDC_RADIO_THIRD 1006
#define IDC_CHOICE 1007
#define IDC_NOTES 1008
#define IDC_ROWS 1010
#define IDC_PAINTED 1011
#define IDC_CREATE_DIR 1030
#define IDS_GREETING 200
#define IDM_TEST 300
#define ID_TEST_COMMAND 32870
