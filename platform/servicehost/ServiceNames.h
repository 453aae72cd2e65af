// Names the service host shares with the service manager, the server and
// the administration program.
#pragma once

constexpr const char* BC_SERVICE_NAME = "Hubrin";
constexpr const char* BC_SERVICE_DISPLAY_NAME = "Hubrin Kiv server";
// The service's own key, where "Started" lives.
constexpr const char* BC_SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\Hubrin";
constexpr const char* BC_SERVER_PROGRAM = "Hubrin.exe";
// Its default value names the server's folder.
constexpr const char* BC_SERVER_APP_PATHS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe";
