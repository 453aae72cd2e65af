// The server reads the protocol's command codes and sizes from the table
// that it shares with the client.
#pragma once
#include "ProtocolCodes.h"
