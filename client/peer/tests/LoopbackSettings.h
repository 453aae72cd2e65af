// The settings a peer on 127.0.0.1 runs with in the peer tests and the
// transfer bench: its own UIN and name, direct connections.
#pragma once
#include "BCNetSettings.h"
#include <cstdint>

const uint32_t kLoopback = 0x0100007F;

inline BCNetSettings LoopbackSettings(uint32_t uin, const char* name)
{
    BCNetSettings s;
    s.m_uin = uin;
    s.m_ip = kLoopback;
    s.m_realIp = kLoopback;
    s.m_connectionType = 4;
    s.SetDisplayName(name);
    return s;
}
