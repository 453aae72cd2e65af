// The dial-up status library's interface: connection and status records in
// the layout of the remote-access service's 32-bit RASCONN (412 bytes) and
// RASCONNSTATUS (160 bytes), and its two entry points, which the client
// binds by name at run time.
#pragma once
#include <windows.h>
#include <cstdint>

#pragma pack(push, 4)
struct BRasConnection {
    uint32_t size;       // 412
    uint32_t connection; // a number the library hands out for the status call
    char entryName[257];
    char deviceType[17];
    char deviceName[129];
};
struct BRasConnectionStatus {
    uint32_t size;  // 160
    uint32_t state; // BRAS_CONNECTED when connected
    uint32_t error;
    char deviceType[17];
    char deviceName[129];
};
#pragma pack(pop)
static_assert(sizeof(BRasConnection) == 412, "the remote-access connection layout");
static_assert(sizeof(BRasConnectionStatus) == 160, "the remote-access status layout");

constexpr uint32_t BRAS_CONNECTED = 0x2000;

// Both return 0 on success.
typedef DWORD(WINAPI* BRasEnumConnectionsProc)(BRasConnection* buffer, DWORD* byteCount, DWORD* count);
typedef DWORD(WINAPI* BRasGetConnectStatusProc)(DWORD connection, BRasConnectionStatus* status);
