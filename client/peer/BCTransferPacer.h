// The pace of a transfer's data and the rate it reports: a delay between
// data frames from the speed (0 pauses, 99 and 100 stream), a 20 ms tick
// that sends when the delay has passed, and a ring of ten rate samples
// taken every seven seconds of flowing data, reported once a second.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int BC_FT_TICK_MS = 20;
constexpr int BC_FT_RATE_RING = 10;

struct BCRateReport {
    bool due = false;     // a second has passed since the last report
    uint32_t elapsed = 0; // ms since the pacer started
    uint32_t rate = 0;    // bytes per second, 0 when no sample is ready
};

class BCTransferPacer {
public:
    // Notes the start (reads the clock seam).
    void Start();
    // Applies a speed; true when a sending side with data flowing is to be
    // given its next frame at once.
    bool ApplySpeed(uint32_t speed, bool sendingFlowing);
    // The 20 ms tick on the sending side: true when a data frame is due.
    bool OnTick(bool sendingFlowing);
    // The immediate send request of full speed: true when a frame may go.
    bool OnKick(bool flowing) const { return flowing && m_delay != 0; }
    // Full speed chains frames as each one leaves.
    bool ChainsOnSent() const { return m_delay == -1; }
    BCRateReport RateStep(uint64_t bytesMoved, bool flowing, bool fromKick);
    int32_t GetDelay() const { return m_delay; }

private:
    int32_t m_delay = -1; // ms between frames; -1 as fast as possible, 0 paused
    int32_t m_accumulator = 0;
    uint64_t m_start = 0;
    uint64_t m_lastReport = 0;
    uint64_t m_sampleBytes = 0;
    uint64_t m_sampleTime = 0;
    uint32_t m_ring[BC_FT_RATE_RING] = {};
    int m_ringIndex = 0;
};

// The transfer window's timers: the 20 ms pace and rate tick, and the
// immediate send of full speed (posted as WM_TIMER).
constexpr UINT_PTR BC_FT_TIMER_RATE = 12390;
constexpr UINT_PTR BC_FT_TIMER_KICK = 12391;
