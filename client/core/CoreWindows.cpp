// The do-nothing base of the core's window seam and its installed object.
#include "CoreWindows.h"

namespace {
// Gives the core a window object to call before any real one exists: callers go through
// CoreWindows(), and SetCoreWindows() changes which object that returns. The pointer starts at the
// base instance and falls back to it, so CoreWindows() never has to test for null. The base
// methods do nothing or return an empty result, and a derived class overrides those it wants to
// act on.
BCCoreWindows g_baseWindows;
BCCoreWindows* g_windows = &g_baseWindows;
} // namespace

CWnd* BCCoreWindows::MainWindow() { return nullptr; }
HWND BCCoreWindows::GetCommandWindowHandle() { return nullptr; }
void BCCoreWindows::SetStatusDisplay(int) {}
void BCCoreWindows::ShowMainWindow(int) {}
void BCCoreWindows::SetTitle(const char*) {}
void BCCoreWindows::RebuildLists() {}
void BCCoreWindows::AddContact(BCContact*) {}
void BCCoreWindows::RemoveContact(BCContact*) {}
void BCCoreWindows::UpdateContact(BCContact*) {}
void BCCoreWindows::SelectGroupCell(int) {}
CWnd* BCCoreWindows::CreateFloatingWindow(BCContact*, int, int, int) { return nullptr; }
void BCCoreWindows::MoveContact(BCContact*, int32_t) {}
void BCCoreWindows::SelectContact(BCContact*) {}
void BCCoreWindows::RedrawContact(BCContact*) {}
void BCCoreWindows::CountModal(int) {}
bool BCCoreWindows::HasModalDialog() { return false; }
void BCCoreWindows::ShowMainOnTop() {}
bool BCCoreWindows::IsMainWindowVisible() { return false; }
void BCCoreWindows::CloseMainWindow() {}
void BCCoreWindows::CloseSplash() {}
void BCCoreWindows::CreateHelperWindow() {}
int BCCoreWindows::RunPasswordPrompt(BCPasswordPrompt&) { return 0; }
int BCCoreWindows::RunChangePassword() { return 0; }
// Answers ABORT, since 0 is not among the enum's values.
BCNetErrorChoice BCCoreWindows::RunNetError(int*) { return NETERROR_ABORT; }
void BCCoreWindows::ShowNotice(UINT, UINT, const char*, const char*) {}
void BCCoreWindows::ShowRefusalText(UINT, UINT, const char*) {}
int BCCoreWindows::RunWarning(UINT, UINT, int*) { return 0; }
void BCCoreWindows::ShowError(const char*, const char*, CWnd*) {}
void BCCoreWindows::ShowMessage(const char*) {}
void BCCoreWindows::ShowMessage(const char*, const char*) {}

BCCoreWindows& CoreWindows() { return *g_windows; }
// Keeps the bare pointer and takes no ownership, so an installed object has to be replaced, or
// null passed, before it is destroyed.
void SetCoreWindows(BCCoreWindows* windows) { g_windows = windows ? windows : &g_baseWindows; }
