// Templates and controls of the account dialogs.
#pragma once

#define IDD_CHANGE_PASSWORD 1603

#define IDC_PASSWORD_UIN 1001
#define IDC_PASSWORD_USER 1002
#define IDC_PASSWORD_OLD 1003
#define IDC_PASSWORD_NEW 1004
#define IDC_PASSWORD_CONFIRM 1005
#define IDC_PASSWORD_HELP 1008
#define IDC_PASSWORD_ANIMATION 1009
