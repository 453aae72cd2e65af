// Names of the strings that the client's own code asks for by name; every
// other string is asked for by its number.
#pragma once

#define IDS_ALREADY_RUNNING_TEXT 61532
#define IDS_PRIVACY_STATUS_TITLE 62030
#define IDS_RIGHT_BUTTON_TITLE 62031
#define IDS_ALREADY_RUNNING_TITLE 62032
#define IDS_LAST_STATUS_TITLE 62033
#define IDS_PRIVACY_STATUS_TEXT 62130
#define IDS_RIGHT_BUTTON_TEXT 62131
#define IDS_LAST_STATUS_TEXT 62133
