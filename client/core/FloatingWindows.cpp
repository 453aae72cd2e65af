// The floating contact windows: one per user, the owner's showing the tray
// text, kept across runs in "Dropped Users".
#include "BCContact.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "PeriodicWork.h"
#include "Registry.h"
#include "WindowSeam.h"
#include <vector>

namespace {

// Keeps at most one floating window for each user in g_floatingWindows and carries the set across
// runs through a registry value. SaveFloatingWindows writes a 4-byte count and then 8 bytes per
// window: key, centre x and centre y, all little-endian. RestoreFloatingWindows reads the same
// layout and opens each entry through OpenFloatingWindow, which applies the usual checks. Closing
// a window also recomputes the visibility byte, which depends on whether windows are left.
constexpr DWORD DROPPED_USERS_READ_LIMIT = 1000;
constexpr int DROPPED_ENTRY_SIZE = 8;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t GetLe(const uint8_t* in, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(in[i]) << (8 * i);
    return value;
}

void ReportVisibilityChange()
{
    if (!g_owner)
        return;
    uint8_t value = ComputeVisibilityByte();
    // UpdateActivityFlag stands first, so it runs even while logged out; only the sending needs a
    // login.
    if (g_owner->m_preferences.UpdateActivityFlag(value, 0) && CoreLinks().IsLoggedIn())
        CoreLinks().SendVisibilityIfOnline();
}

} // namespace

uint8_t ComputeVisibilityByte()
{
    return g_floatingWindows.GetCount() > 0 || CoreLinks().IsMainWindowVisible() ? 1 : 255;
}

bool HasFloatingWindow(uint32_t uin) { return g_floatingWindows.ContainsKey(int32_t(uin)); }

void OpenFloatingWindow(uint32_t uin, int x, int y)
{
    if (HasFloatingWindow(uin) || !g_owner)
        return;
    BCContact* user = nullptr;
    int subkey = 0;
    if (uin == g_owner->GetUin()) {
        user = g_owner;
        subkey = FLOATING_SUBKEY_OWNER;
    } else if (BCContact* contact = FindContactByUin(uin);
               contact && (contact->GetState() == LIST_STATE_ONLINE || contact->GetState() == LIST_STATE_OFFLINE)) {
        user = contact;
        subkey = FLOATING_SUBKEY_CONTACT;
    }
    if (!user)
        return;
    if (CWnd* window = CoreLinks().CreateFloatingWindow(user, subkey, x, y))
        g_floatingWindows.Add(window, int32_t(uin), subkey);
}

void PostToFloatingWindows(UINT message, WPARAM wParam, LPARAM lParam, int subkey)
{
    if (subkey == -1)
        g_floatingWindows.PostToAll(message, wParam, lParam);
    else
        g_floatingWindows.PostToAllWithSubkey(subkey, message, wParam, lParam);
}

void CloseFloatingWindow(CWnd* window)
{
    g_floatingWindows.CloseWindowEntry(window);
    // Reported after the close, because the byte is computed from the windows that remain.
    ReportVisibilityChange();
}

void CloseFloatingWindowOfUser(uint32_t uin)
{
    if (!HasFloatingWindow(uin))
        return;
    g_floatingWindows.CloseByKey(int32_t(uin));
    ReportVisibilityChange();
}

void SaveFloatingWindows()
{
    std::vector<uint8_t> bytes;
    int count = 0;
    std::vector<uint8_t> entries;
    for (int i = 0; i < g_floatingWindows.GetCount() && count < FLOATING_SAVE_LIMIT; ++i) {
        BCWindowEntry* entry = g_floatingWindows.EntryAt(i);
        if (entry->m_key <= 0)
            continue;
        RECT r = {};
        HWND handle = GetWindowHandle(entry->m_window);
        if (handle)
            GetWindowRect(handle, &r);
        PutLe(entries, uint32_t(entry->m_key), 4);
        // The centre is stored, not the corner: left 100 and right 180 give 140. A window without
        // a handle is stored at 0, 0.
        PutLe(entries, uint16_t((r.left + r.right) / 2), 2);
        PutLe(entries, uint16_t((r.top + r.bottom) / 2), 2);
        ++count;
    }
    // Written once the loop is done, since skipped entries must not be counted.
    PutLe(bytes, uint32_t(count), 4);
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    WriteRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Dropped Users", bytes.data(), DWORD(bytes.size()));
}

void RestoreFloatingWindows()
{
    uint8_t bytes[DROPPED_USERS_READ_LIMIT];
    DWORD length = sizeof bytes;
    if (!ReadRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Dropped Users", bytes, &length) || length < 4)
        return;
    uint32_t count = GetLe(bytes, 4);
    if (count > uint32_t(FLOATING_SAVE_LIMIT))
        count = FLOATING_SAVE_LIMIT;
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The stored count is not enough by itself: with 20 bytes read and a count of 5, only the two
    // complete entries are opened.
    for (uint32_t i = 0; i < count && 4 + (i + 1) * DROPPED_ENTRY_SIZE <= length; ++i) {
        const uint8_t* at = bytes + 4 + i * DROPPED_ENTRY_SIZE;
        // The cast to int16_t brings back the sign, so 0xFFF6 is -10 and is then moved to 0.
        // Clamping keeps the point on the primary screen if the resolution has changed since.
        int x = int16_t(GetLe(at + 4, 2)), y = int16_t(GetLe(at + 6, 2));
        x = x < 0 ? 0 : x > width - 1 ? width - 1 : x;
        y = y < 0 ? 0 : y > height - 1 ? height - 1 : y;
        OpenFloatingWindow(GetLe(at, 4), x, y);
    }
}
