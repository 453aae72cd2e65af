// Until the menu tables are here no command has a help context of its own.
#include "MenuHelpContext.h"

UINT GetMenuHelpContext(UINT) { return 0; }
