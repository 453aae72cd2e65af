// The service "Hubrin" from the service manager's side: install (create or
// update) the host, start it and wait until it runs, stop it and wait until
// it has stopped, or wait for it to stop. The host's command line and
// scripts use these.
#pragma once
#include <windows.h>
#include <string>

// Each returns 1 on success; message says what happened either way.
int InstallHostService(const std::string& hostPath, std::string* message);
int StartHostService(std::string* message);
int StopHostService(std::string* message);
// Returns once the service has stopped; 1 when it stopped without error.
int AwaitHostServiceEnd(std::string* message);

// Polls until the service leaves the pending state or the limit passes;
// status holds the last one seen.
bool WaitWhilePending(SC_HANDLE service, DWORD pending, DWORD limitMs, SERVICE_STATUS* status);
// Why a stopped service ended, in words.
std::string DescribeServiceExit(const SERVICE_STATUS& status);
