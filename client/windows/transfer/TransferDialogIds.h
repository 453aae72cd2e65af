// Template and control ids of the file-transfer dialogs: progress (101),
// completion (104) and the file-exists question (1558).
#pragma once

#define IDD_FILE_TRANSFER 101
#define IDD_TRANSFER_DONE 104
#define IDD_FILE_EXISTS 1558

// Progress dialog.
#define IDC_FT_FILE_NAME 1000
#define IDC_FT_DIRECTORY 1001
#define IDC_FT_FILE_NUMBER 1002
#define IDC_FT_STATUS 1003
#define IDC_FT_FILE_PROGRESS 1004
#define IDC_FT_FILE_BYTES 1005
#define IDC_FT_ELAPSED 1006
#define IDC_FT_REMAINING 1007
#define IDC_FT_RATE 1008
#define IDC_FT_SPEED 1009
#define IDC_FT_BATCH_PROGRESS 1010
#define IDC_FT_BATCH_BYTES 1011
#define IDC_FT_DIRECTORY_LABEL 1012
#define IDC_FT_SKIP 1013

// File-exists question; the answer buttons keep the ids the answers name.
#define IDC_FE_SKIP_ALL 1014
#define IDC_FE_REPLACE 1015
#define IDC_FE_LOCAL_ICON 1017
#define IDC_FE_INCOMING_ICON 1018
#define IDC_FE_LOCAL_NAME 1019
#define IDC_FE_LOCAL_DETAILS 1020
#define IDC_FE_INCOMING_NAME 1021
#define IDC_FE_INCOMING_DETAILS 1022
#define IDC_FE_SKIP 1282
#define IDC_FE_SAVE_AS 3
#define IDC_FE_RESUME_ALL 4
#define IDC_FE_RESUME 5
#define IDC_FE_REPLACE_ALL 6

// Completion dialog.
#define IDC_TD_SUMMARY 1024
#define IDC_TD_OPEN 1026
#define IDC_TD_ICON 1028
#define IDC_TD_FOLDER_LABEL 1029
#define IDC_TD_FOLDER 1030
#define IDC_TD_TITLE 1031
#define IDC_TD_GOTO_DIR 1032
