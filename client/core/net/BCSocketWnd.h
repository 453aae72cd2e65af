// The hidden window of a client network thread: it hands its sockets'
// events to them through its socket map, holds the buffer of its host-name
// lookups, and takes lookups relayed from another process by WM_COPYDATA.
#pragma once
#include "BCAsyncSocket.h"
#include "Framework.h"
#include <cstdint>

constexpr int BC_LOOKUP_BUFFER_SIZE = 1024;

// The relayed block: wParam, lParam, then a host entry whose pointers are
// 32-bit offsets from the start of the entry, so both ends agree whatever
// their pointer width.
#pragma pack(push, 1)
struct BCRelayedLookup {
    uint16_t wParam;
    uint32_t lParam;
    uint8_t block[BC_LOOKUP_BUFFER_SIZE];
};
struct BCRelayedHostEntry {
    uint32_t nameOffset;
    uint32_t aliasesOffset;
    int16_t addressType;
    int16_t addressLength;
    uint32_t addressesOffset;
};
#pragma pack(pop)

class BCSocketWnd : public CWnd {
public:
    BCSocketWnd();
    ~BCSocketWnd() override;

    // Creates the hidden window with the given title.
    BOOL CreateHidden(const char* title);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether a relayed lookup may complete this message and handle; the
    // session window accepts only its pending lookup.
    virtual bool AcceptsRelayedLookup(UINT message, HANDLE handle) { return false; }
    // The relay: 1 when the lookup was taken and posted, 0 otherwise.
    LRESULT RelayLookup(const COPYDATASTRUCT* data);

    uint8_t* GetLookupBuffer() { return m_lookupBuffer; }
    BCSocketMap& GetSocketMap() { return m_sockets; }

protected:
    alignas(8) uint8_t m_lookupBuffer[BC_LOOKUP_BUFFER_SIZE] = {};
    BCSocketMap m_sockets;
};
