// The order in which a listener tries ports: the requested one when the
// firewall range allows it, then any port, the one port of the range, or
// up to three spread candidates of a wider range.
#pragma once
#include "BCNetSettings.h"
#include <functional>

constexpr int BC_LISTEN_TRIES_PER_PORT = 3;

// Calls tryPort (a bind and listen) in that order until one succeeds;
// answers the port that worked (0 for "any port") or -1 when none did.
int ChooseListenPort(const BCNetSettings& settings, int requested, const std::function<bool(int port)>& tryPort);
