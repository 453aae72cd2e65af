// The mailbox check's count for the mail notice's frame.
#include "BCEventViewerDialog.h"
#include "services/BCPop3Socket.h"

uint32_t WaitingMailCount() { return BCPop3Socket::GetNewMailCount(); }
