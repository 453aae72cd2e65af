// The base answers of the small dialogs' questions.
#include "DialogFacts.h"

#include "CoreHandlers.h"

namespace {
BCDialogFacts g_baseFacts;
BCDialogFacts* g_facts = &g_baseFacts;
} // namespace

void BCDialogFacts::AuthorizeUserFromDialog(BCContact*, int, const char*) {}
void BCDialogFacts::ReleaseUserAfterDialog(BCContact*, int, int) {}
bool BCDialogFacts::IsReconnectScheduled() { return false; }
int BCDialogFacts::OpenUrl(const char* address) { return CoreHandlers().OpenUrl(address); }
// The core's link opens every page; it refuses what it may not open.
bool BCDialogFacts::HasBrowserLink() { return true; }

BCDialogFacts& DialogFacts() { return *g_facts; }
void SetDialogFacts(BCDialogFacts* facts) { g_facts = facts ? facts : &g_baseFacts; }
