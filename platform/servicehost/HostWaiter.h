// Waiting for the service host behind one interface, so that tests decide
// when a timed wait ends; the host's time itself comes from BCClock.
#pragma once
#include <windows.h>

class BCHostWaiter {
public:
    virtual ~BCHostWaiter() = default;
    // WaitForMultipleObjects for any one of the handles.
    virtual DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) = 0;
};

class BCSystemHostWaiter : public BCHostWaiter {
public:
    DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) override;
};
