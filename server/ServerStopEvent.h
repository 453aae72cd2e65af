// The named event through which whatever runs the server asks it for its
// orderly stop.
#pragma once

constexpr const char* BC_SERVER_STOP_EVENT = "HubrinStopEvent";
