// Time and waiting for the service host behind one interface, so that tests
// can drive its time limits.
#pragma once
#include <windows.h>
#include <cstdint>

class BCHostClock {
public:
    virtual ~BCHostClock() = default;
    // Seconds since 1970, as "Started" stores them.
    virtual uint32_t NowSeconds() = 0;
    // A steady count of milliseconds for the time limits.
    virtual uint64_t NowMs() = 0;
    // WaitForMultipleObjects for any one of the handles.
    virtual DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) = 0;
};

class BCSystemHostClock : public BCHostClock {
public:
    uint32_t NowSeconds() override;
    uint64_t NowMs() override;
    DWORD Wait(DWORD count, const HANDLE* handles, DWORD timeoutMs) override;
};
