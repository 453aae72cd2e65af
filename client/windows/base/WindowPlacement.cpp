// Saving and restoring a window's position under the owner's key.
#include "WindowPlacement.h"

#include <cstring>

#include "Registry.h"

namespace {
const char* const WINDOWS_SUBKEY = "Windows";

bool HasOwnerKey()
{
    const size_t n = std::strlen(g_ownerKey);
    static const char noOwner[] = "Owners\\0\\";
    return n > 0 && !(n >= sizeof noOwner - 1 && std::strcmp(g_ownerKey + n - (sizeof noOwner - 1), noOwner) == 0);
}
} // namespace

// The normal rectangle and SetWindowPlacement share one coordinate system
// (the work area's), so a position read back lands where it was saved even
// beside a docked bar.
void SaveWindowPosition(CWnd* window, const char* name)
{
    if (!name || !HasOwnerKey() || !window || !window->m_hWnd)
        return;
    WINDOWPLACEMENT wp{};
    if (!window->GetWindowPlacement(&wp))
        return;
    const DWORD value = ((DWORD)wp.rcNormalPosition.top & 0xFFFF) << 16 | ((DWORD)wp.rcNormalPosition.left & 0xFFFF);
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, WINDOWS_SUBKEY, name, value);
}

BOOL RestoreWindowPosition(CWnd* window, const char* name)
{
    DWORD value = 0;
    if (!name || !window || !HasOwnerKey()
        || !ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, WINDOWS_SUBKEY, name, &value))
        return FALSE;
    const int x = (int)(value & 0xFFFF), y = (int)(value >> 16);
    WINDOWPLACEMENT wp{};
    if (x < ::GetSystemMetrics(SM_CXSCREEN) && y < ::GetSystemMetrics(SM_CYSCREEN) && window->GetWindowPlacement(&wp)) {
        ::OffsetRect(&wp.rcNormalPosition, x - wp.rcNormalPosition.left, y - wp.rcNormalPosition.top);
        // Keep the size and the visibility; never activate.
        wp.showCmd = window->IsIconic() ? SW_SHOWMINNOACTIVE : window->IsWindowVisible() ? SW_SHOWNA : SW_HIDE;
        wp.flags = 0;
        window->SetWindowPlacement(&wp);
    }
    return TRUE;
}
