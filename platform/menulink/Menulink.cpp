// The Menulink stand-in: no organisation-wide mail server is configured.
#include "Menulink.h"

const char* BCListOfData::GetPopAddressName() { return ""; }
