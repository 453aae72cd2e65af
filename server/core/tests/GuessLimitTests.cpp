// The brake on password guessing per source address, on the frozen clock.
#include "BCClock.h"
#include "BCGuessLimit.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>

namespace {

constexpr uint32_t GUESSER = 0x0200007F; // 127.0.0.2
constexpr uint32_t OWNER = 0x0300007F;   // 127.0.0.3

class GuessLimit : public ::testing::Test {
protected:
    // Failures until the address is held back; each ran a check.
    void FailBurst(uint32_t address)
    {
        for (uint32_t i = 0; i < BC_GUESS_BURST; ++i) {
            ASSERT_EQ(m_limit.MayCheck(address), 1) << "failure " << i;
            m_limit.Failed(address);
        }
    }
    // How long the address stays held after one more failure, in ms.
    uint64_t HoldAfterFailure(uint32_t address)
    {
        m_limit.Failed(address);
        uint64_t held = 0;
        while (!m_limit.MayCheck(address) && held < 2 * BC_GUESS_LONGEST_HOLD_MS) {
            BCClock::Advance(100);
            held += 100;
        }
        return held;
    }

    ScopedClock m_clock;
    BCGuessLimit m_limit;
};

} // namespace

TEST_F(GuessLimit, BurstIsFreeThenHoldsGrowUpToTheLongest)
{
    FailBurst(GUESSER);
    EXPECT_EQ(m_limit.MayCheck(GUESSER), 1); // the burst itself holds nobody
    const uint64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000};
    for (uint64_t hold : expected)
        EXPECT_EQ(HoldAfterFailure(GUESSER), hold);
}

TEST_F(GuessLimit, HeldAddressIsRefusedWithoutCountingAndOthersAreFree)
{
    FailBurst(GUESSER);
    m_limit.Failed(GUESSER);
    EXPECT_EQ(m_limit.MayCheck(GUESSER), 0);
    // Refusals while held are no failures: the hold does not move.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(m_limit.MayCheck(GUESSER), 0);
    EXPECT_EQ(m_limit.MayCheck(OWNER), 1);
    BCClock::Advance(BC_GUESS_FIRST_HOLD_MS - 1);
    EXPECT_EQ(m_limit.MayCheck(GUESSER), 0);
    BCClock::Advance(1);
    EXPECT_EQ(m_limit.MayCheck(GUESSER), 1);
}

TEST_F(GuessLimit, SuccessAndQuietTimeStartAfresh)
{
    struct Case {
        const char* name;
        bool succeed;
        uint64_t quietMs;
        uint64_t nextHold; // after the burst and one more failure
    } cases[] = {
        {"success clears", true, 0, BC_GUESS_FIRST_HOLD_MS},
        {"quiet for the forgetting time", false, BC_GUESS_FORGET_MS, BC_GUESS_FIRST_HOLD_MS},
        {"quiet but not long enough", false, BC_GUESS_FORGET_MS / 2, 4 * BC_GUESS_FIRST_HOLD_MS},
    };
    uint32_t address = 0x0A00007F;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++address;
        FailBurst(address);
        ASSERT_EQ(HoldAfterFailure(address), BC_GUESS_FIRST_HOLD_MS);
        ASSERT_EQ(HoldAfterFailure(address), 2 * BC_GUESS_FIRST_HOLD_MS);
        if (c.succeed)
            m_limit.Succeeded(address);
        BCClock::Advance(c.quietMs);
        if (c.nextHold == BC_GUESS_FIRST_HOLD_MS)
            FailBurst(address);
        EXPECT_EQ(HoldAfterFailure(address), c.nextHold);
    }
}

TEST_F(GuessLimit, ManyAddressesStayWithinTheBound)
{
    for (uint32_t i = 0; i < BC_GUESS_MAX_ADDRESSES + 100; ++i)
        m_limit.Failed(0x0000007F | (i << 8));
    EXPECT_LE(m_limit.GetAddressCount(), BC_GUESS_MAX_ADDRESSES);
    // The newest guesser is still remembered.
    const uint32_t last = 0x0000007F | ((BC_GUESS_MAX_ADDRESSES + 99) << 8);
    for (uint32_t i = 1; i < BC_GUESS_BURST; ++i)
        m_limit.Failed(last);
    m_limit.Failed(last);
    EXPECT_EQ(m_limit.MayCheck(last), 0);
}
