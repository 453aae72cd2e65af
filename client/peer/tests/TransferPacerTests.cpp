// The pace of data frames by speed and the rate reports, on the frozen
// clock.
#include "BCClock.h"
#include "BCTransferPacer.h"
#include <gtest/gtest.h>

namespace {
struct FrozenClock {
    FrozenClock() { BCClock::Freeze(1700000000, 5000000); }
    ~FrozenClock() { BCClock::Release(); }
};
} // namespace

TEST(TransferPacer, FramesPerSpeed)
{
    // Over 4 seconds of 20 ms ticks, how many frames each speed sends.
    struct {
        uint32_t speed;
        int32_t delay;
        int frames;
        bool kick;
    } cases[] = {
        {100, -1, 200, true}, {99, -1, 200, true}, {98, 40, 100, false}, {50, 1000, 4, false},
        {10, 1800, 2, false}, {1, 1980, 2, false}, {0, 0, 0, false},     {250, -1, 200, true},
    };
    for (auto& c : cases) {
        BCTransferPacer pacer;
        EXPECT_EQ(pacer.ApplySpeed(c.speed, true), c.kick) << c.speed;
        EXPECT_EQ(pacer.GetDelay(), c.delay) << c.speed;
        int frames = 0;
        for (int t = 0; t < 4000; t += BC_FT_TICK_MS)
            frames += pacer.OnTick(true) ? 1 : 0;
        EXPECT_EQ(frames, c.frames) << c.speed;
        EXPECT_EQ(pacer.OnKick(true), c.speed != 0) << c.speed;
        EXPECT_EQ(pacer.ChainsOnSent(), c.speed > 98) << c.speed;
    }
    BCTransferPacer idle;
    idle.ApplySpeed(98, false);
    EXPECT_FALSE(idle.OnTick(false)) << "no data, no frames";
    EXPECT_FALSE(idle.OnKick(false));
    EXPECT_FALSE(idle.ApplySpeed(100, false)) << "nothing to kick while no data flows";
}

TEST(TransferPacer, RateSamplesEverySevenSecondsOfFlowingData)
{
    FrozenClock clock;
    BCTransferPacer pacer;
    pacer.Start();
    uint64_t bytes = 0;
    std::vector<uint32_t> rates;
    // 10 seconds at 10000 bytes a second, reports once a second.
    for (int second = 1; second <= 16; ++second) {
        BCClock::Advance(500);
        EXPECT_FALSE(pacer.RateStep(bytes, true, false).due) << "not yet a second";
        BCClock::Advance(500);
        bytes += 10000;
        BCRateReport r = pacer.RateStep(bytes, true, false);
        ASSERT_TRUE(r.due);
        EXPECT_EQ(r.elapsed, uint32_t(second * 1000));
        rates.push_back(r.rate);
    }
    // The first sample is taken after more than 7 s (at 8 s): 80000 / 8;
    // on the slow timer the mean of the ring of ten, empty slots as 0.
    for (int i = 0; i < 16; ++i) {
        uint32_t expected = i == 7 ? 1000 : i == 15 ? 2000 : 0;
        EXPECT_EQ(rates[size_t(i)], expected) << "second " << i + 1;
    }
    // The immediate timer reports the new sample itself.
    for (int i = 0; i < 8; ++i) {
        BCClock::Advance(1000);
        bytes += 20000;
        BCRateReport r = pacer.RateStep(bytes, true, true);
        if (i == 7) {
            EXPECT_EQ(r.rate, 20000u);
        } else {
            EXPECT_EQ(r.rate, 0u);
        }
    }
    // Paused or idle time does not count towards a sample.
    for (int i = 0; i < 20; ++i) {
        BCClock::Advance(1000);
        EXPECT_EQ(pacer.RateStep(bytes, false, false).rate, 0u);
    }
}
