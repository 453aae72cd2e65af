// The handlers in force, and the base that does nothing.
#include "CoreHandlers.h"

namespace {
// Callers reach the core through one global pointer, which CoreHandlers() reads and
// SetCoreHandlers() swaps. It starts at a base object whose methods are empty or answer null or 0,
// so a notification or command that comes before installation is dropped and callers need no null
// check.
BCCoreHandlers g_noCore;
BCCoreHandlers* g_handlers = &g_noCore;
} // namespace

BCCoreHandlers& CoreHandlers() { return *g_handlers; }
// Only the address is kept and the previous handlers are not deleted, so the caller owns the
// object and must keep it alive while it is installed.
void SetCoreHandlers(BCCoreHandlers* handlers) { g_handlers = handlers ? handlers : &g_noCore; }

void BCCoreHandlers::DispatchSessionEvent(CWnd*, WPARAM, LPARAM) {}
void BCCoreHandlers::DispatchSocketsEvent(WPARAM, LPARAM) {}
void BCCoreHandlers::OnMailResult(WPARAM, LPARAM) {}
void BCCoreHandlers::OnSocketsEvent(WPARAM, LPARAM) {}
BCOwner* BCCoreHandlers::FindOwnerByUin(uint32_t) { return nullptr; }
BCContact* BCCoreHandlers::AcquireTransientUser(const BCPeerAddress*) { return nullptr; }
BCContact* BCCoreHandlers::FindTransientUser(uint32_t) { return nullptr; }
int BCCoreHandlers::ReleaseTransientUser(const uint32_t*) { return 0; }
void BCCoreHandlers::InviteUserToChat(int, uint32_t) {}
void BCCoreHandlers::OpenSendMessageWindow(BCContact*) {}
void BCCoreHandlers::OpenUrlSendDialog(BCContact*) {}
void BCCoreHandlers::OpenSendFilesDialog(BCContact*) {}
void BCCoreHandlers::OpenChatSendDialog(BCContact*) {}
void BCCoreHandlers::OpenUserInfo(BCContact*) {}
void BCCoreHandlers::OpenUserMail(BCContact*) {}
void BCCoreHandlers::OpenUserHomePage(BCContact*) {}
void BCCoreHandlers::StartMessageToUser(BCContact*) {}
void BCCoreHandlers::OpenSendDialogByCommand(BCContact*, UINT) {}
int BCCoreHandlers::OpenUrl(const char*) { return 0; }
