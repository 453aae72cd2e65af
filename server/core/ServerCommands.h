// The server reads the protocol's command codes and sizes from the table
// that it shares with the client; handlers, executors and the reply router
// name codes only from there.
#pragma once
#include "ProtocolCodes.h"

// A database reply of this command is never sent.
constexpr uint16_t BC_CMD_NONE = 0;
