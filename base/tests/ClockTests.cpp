// The clock seam: frozen values, exact carrying of advanced milliseconds into
// seconds, and the way back to the system clocks.
#include "BCClock.h"
#include <gtest/gtest.h>
#include <ctime>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { BCClock::Release(); }
};

TEST_F(ClockTest, FrozenClocksStayUntilAdvanced)
{
    BCClock::Freeze(1700000000, 5000);
    EXPECT_EQ(BCClock::Seconds(), 1700000000);
    EXPECT_EQ(BCClock::Milliseconds(), 5000u);
    EXPECT_EQ(BCClock::Seconds(), 1700000000);
    EXPECT_EQ(BCClock::Milliseconds(), 5000u);
}

TEST_F(ClockTest, AdvanceCarriesMillisecondsIntoSecondsExactly)
{
    // steps in ms, then the seconds and milliseconds expected after each
    struct Step {
        uint64_t advance;
        int64_t seconds;
        uint64_t milliseconds;
    };
    const Step steps[] = {
        {999, 100, 999},     // not yet a whole second
        {1, 101, 1000},      // the left-over part completes it
        {400, 101, 1400},    //
        {400, 101, 1800},    //
        {400, 102, 2200},    // small steps add up
        {65000, 167, 67200}, // many seconds at once
        {0, 167, 67200},     //
    };
    BCClock::Freeze(100, 0);
    for (const Step& step : steps) {
        BCClock::Advance(step.advance);
        EXPECT_EQ(BCClock::Seconds(), step.seconds) << "after " << step.advance;
        EXPECT_EQ(BCClock::Milliseconds(), step.milliseconds) << "after " << step.advance;
    }
}

TEST_F(ClockTest, FreezingAgainStartsFromTheNewValues)
{
    BCClock::Freeze(10, 0);
    BCClock::Advance(1500);
    BCClock::Freeze(20, 7);
    EXPECT_EQ(BCClock::Seconds(), 20);
    EXPECT_EQ(BCClock::Milliseconds(), 7u);
    BCClock::Advance(600);
    EXPECT_EQ(BCClock::Seconds(), 20); // nothing carried over from before
}

TEST_F(ClockTest, ReleaseReturnsToTheSystemClocks)
{
    BCClock::Freeze(5, 5);
    BCClock::Release();
    int64_t before = int64_t(time(nullptr));
    int64_t seconds = BCClock::Seconds();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, int64_t(time(nullptr)));
    uint64_t first = BCClock::Milliseconds();
    EXPECT_GE(BCClock::Milliseconds(), first);
    EXPECT_GT(first, 5u);
}

} // namespace
