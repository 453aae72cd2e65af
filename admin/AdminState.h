// The program-wide state of Kestrim: one object for the whole run, built
// before the application object runs.
#pragma once
#include "BCAdminSettings.h"
#include "BCServerSettings.h"
#include <windows.h>
#include <cstdint>

struct BCAdminState {
    char serverDirectory[261] = {};
    BCServerSettings serverSettings;
    BCAdminSettings adminSettings;
    HMODULE sockets = nullptr; // the bound "wsock32.dll", or none
    SC_HANDLE serviceManager = nullptr;
    SC_HANDLE service = nullptr;
    // The reply routing pair: who asked last, and under which sequence (0 = none).
    HWND replyWindow = nullptr;
    uint32_t replySequence = 0;
};

BCAdminState& Admin();

// Opens the service manager and the service "Hubrin"; a failure leaves the handle empty.
void OpenServerService();
void CloseServerService();
