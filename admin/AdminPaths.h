// Where the administration program finds the server: the service's
// registry key, the server's "App Paths" entry and the pipe.
#pragma once
#include <string>

constexpr const char* BC_ADMIN_SERVICE_NAME = "Hubrin";
constexpr const char* BC_ADMIN_SERVICES_ROOT = "SYSTEM\\CurrentControlSet\\Services\\";
// "SYSTEM\CurrentControlSet\Services\Hubrin\" (with the closing backslash).
const char* GetServiceKeyPath();
// The service key path + "Parameters".
const char* GetParametersKeyPath();
constexpr const char* BC_ADMIN_APP_PATHS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe";
constexpr const char* BC_ADMIN_PIPE_NAME = "\\\\.\\pipe\\HubrinPipe";
// A value of the service's "Files" key (at most 260 bytes), else the server
// directory + "\Data\" + the default name.
std::string ServerFilesValue(const char* name, const char* serverDirectory, const char* defaultName);
