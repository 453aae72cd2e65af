// The DWORD "Started" of the service's key: when the server began to run,
// in seconds since 1970, for the administration program; absent while the
// server does not run.
#pragma once
#include <cstdint>

int WriteStartedValue(uint32_t seconds);
void ClearStartedValue();
// 0 when the value is missing.
uint32_t ReadStartedValue();
