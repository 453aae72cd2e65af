// Where the mail-check dialog reads the number of new messages: the
// mailbox check's count unless a test put its own in place.
#include "BCPop3Socket.h"
#include "PrefsMailCheck.h"

namespace {
uint32_t MailboxCount() { return BCPop3Socket::GetNewMailCount(); }
BCMailCountSource g_mailCount = MailboxCount;
} // namespace

void SetMailCountSource(BCMailCountSource source) { g_mailCount = source ? source : MailboxCount; }

uint32_t CountNewMail() { return g_mailCount(); }
