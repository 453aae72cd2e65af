// Makes the server late once, as a flood does: more pings than one drain
// reads, so that the first drain leaves datagrams waiting and the second
// catches up.
#pragma once
#include "BCServerCore.h"
#include "BCTestClient.h"
#include <gtest/gtest.h>

inline void FallBehindOnce(BCServerCore& core, BCTestClient& from)
{
    from.SetServerPort(core.GetUdpPort().GetLocalPort());
    for (int i = 0; i <= BC_RECEIVE_BATCH; ++i)
        ASSERT_TRUE(from.Send(1310, uint16_t(i), 0));
    ASSERT_EQ(WaitForSingleObject(core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
    core.OnUdpEvent();
    ASSERT_TRUE(core.IsBehind());
    core.OnUdpEvent();
    ASSERT_FALSE(core.IsBehind());
    from.Collect(40);
}
