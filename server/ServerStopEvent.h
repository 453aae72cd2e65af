// The named events between the server and whatever runs it (the service
// host): the server sets the running event once its start-up has finished,
// and the stop event asks it for its orderly stop.
#pragma once

constexpr const char* BC_SERVER_STOP_EVENT = "HubrinStopEvent";
constexpr const char* BC_SERVER_RUNNING_EVENT = "HubrinRunningEvent";
