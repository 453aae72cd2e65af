// Initial values of the client's process-wide settings.
#include "ClientGlobals.h"

int g_osKind = 4;
int g_defaultServerPort = 4000;
char* g_defaultServerHost = nullptr;
char g_installDir[240] = "";
