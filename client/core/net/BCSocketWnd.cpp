// Socket events, registration and relayed lookups of a network window.
#include "BCSocketWnd.h"
#include <cstring>

BCSocketWnd::BCSocketWnd() = default;

BCSocketWnd::~BCSocketWnd() = default;

BOOL BCSocketWnd::CreateHidden(const char* title)
{
    return CreateEx(0, AfxRegisterWndClass(0), title, 0, 0, 0, 0, 0, nullptr, nullptr);
}

LRESULT BCSocketWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BC_MSG_SOCKET_EVENT && (wParam == 0 || lParam == 0))
        return 0;
    LRESULT result = 0;
    if (m_sockets.HandleOwnerMessage(message, wParam, lParam, &result))
        return result;
    if (message == WM_COPYDATA)
        return RelayLookup(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
}

namespace {

// A NUL inside the block from this offset on.
bool HoldsText(const uint8_t* block, uint32_t offset)
{
    return offset < BC_LOOKUP_BUFFER_SIZE && memchr(block + offset, 0, BC_LOOKUP_BUFFER_SIZE - offset) != nullptr;
}

bool HoldsOffset(uint32_t offset, uint32_t size)
{
    return offset <= BC_LOOKUP_BUFFER_SIZE && size <= BC_LOOKUP_BUFFER_SIZE - offset;
}

// The entry rebuilt as a real host entry in out: the entry, the address
// list, the empty alias list, the addresses and the name. 0 when the block
// does not hold what it claims or the result would not fit.
int BuildHostEntry(const uint8_t* block, uint8_t* out)
{
    BCRelayedHostEntry entry;
    memcpy(&entry, block, sizeof entry);
    if (entry.addressLength != 4 || !HoldsText(block, entry.nameOffset) || !HoldsOffset(entry.addressesOffset, 4))
        return 0;
    uint32_t addresses[64];
    int count = 0;
    for (uint32_t at = entry.addressesOffset;; at += 4) {
        if (!HoldsOffset(at, 4) || count == 64)
            return 0;
        uint32_t offset;
        memcpy(&offset, block + at, 4);
        if (offset == 0)
            break;
        if (!HoldsOffset(offset, 4))
            return 0;
        addresses[count++] = offset;
    }
    const char* name = reinterpret_cast<const char*>(block + entry.nameOffset);
    size_t nameLength = strlen(name) + 1;
    size_t needed = sizeof(hostent) + sizeof(char*) * size_t(count + 2) + 4 * size_t(count) + nameLength;
    if (needed > BC_LOOKUP_BUFFER_SIZE)
        return 0;
    auto* host = reinterpret_cast<hostent*>(out);
    auto** list = reinterpret_cast<char**>(out + sizeof(hostent));
    uint8_t* data = out + sizeof(hostent) + sizeof(char*) * size_t(count + 2);
    for (int i = 0; i < count; ++i) {
        memcpy(data + 4 * i, block + addresses[i], 4);
        list[i] = reinterpret_cast<char*>(data + 4 * i);
    }
    list[count] = nullptr;
    list[count + 1] = nullptr; // the alias list: empty
    char* copiedName = reinterpret_cast<char*>(data + 4 * count);
    memcpy(copiedName, name, nameLength);
    host->h_name = copiedName;
    host->h_aliases = list + count + 1;
    host->h_addrtype = entry.addressType;
    host->h_length = 4;
    host->h_addr_list = list;
    return 1;
}

} // namespace

LRESULT BCSocketWnd::RelayLookup(const COPYDATASTRUCT* data)
{
    // Any local program can send this: take only an exact block for a
    // lookup this window waits for, and check every offset in it.
    if (!data || data->cbData != sizeof(BCRelayedLookup) || !data->lpData)
        return 0;
    BCRelayedLookup relayed;
    memcpy(&relayed, data->lpData, sizeof relayed);
    UINT message = UINT(data->dwData);
    HANDLE handle = reinterpret_cast<HANDLE>(intptr_t(int16_t(relayed.wParam)));
    if (!AcceptsRelayedLookup(message, handle))
        return 0;
    if (HIWORD(relayed.lParam) == 0) {
        uint8_t built[BC_LOOKUP_BUFFER_SIZE] = {};
        if (!BuildHostEntry(relayed.block, built))
            return 0;
        // The pointers are rebuilt against the window's own buffer.
        ptrdiff_t shift = m_lookupBuffer - built;
        auto* host = reinterpret_cast<hostent*>(built);
        auto move = [shift](auto* p) { return reinterpret_cast<decltype(p)>(reinterpret_cast<uint8_t*>(p) + shift); };
        for (char** a = host->h_addr_list; *a; ++a)
            *a = move(*a);
        host->h_name = move(host->h_name);
        host->h_aliases = move(host->h_aliases);
        host->h_addr_list = move(host->h_addr_list);
        memcpy(m_lookupBuffer, built, sizeof built);
    }
    PostMessage(message, WPARAM(intptr_t(int16_t(relayed.wParam))), LPARAM(relayed.lParam));
    return 1;
}
