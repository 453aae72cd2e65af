// Pacing of data frames and the transfer rate.
#include "BCTransferPacer.h"
#include "BCClock.h"

// Decides when the next data frame may go out and how fast the transfer runs. Start sets the
// clock, ApplySpeed turns a speed into a delay that OnTick counts down, and RateStep reports
// progress.
void BCTransferPacer::Start()
{
    m_start = BCClock::Milliseconds();
    m_lastReport = m_start;
}

bool BCTransferPacer::ApplySpeed(uint32_t speed, bool sendingFlowing)
{
    if (speed > 100)
        speed = 100;
    m_accumulator = 0;
    if (speed == 0) {
        m_delay = 0;
        return false;
    }
    // A delay of -1 means no pause: each tick sends while data is flowing.
    if (speed > 98) {
        m_delay = -1;
        return sendingFlowing;
    }
    // Speed 50 waits 1000 ms between frames and speed 98 waits 40.
    m_delay = int32_t(100 - speed) * 20;
    return false;
}

bool BCTransferPacer::OnTick(bool sendingFlowing)
{
    if (!sendingFlowing)
        return false;
    if (m_delay == -1)
        return true;
    // A delay of 0, set by speed 0, never lets a frame go.
    if (m_delay > 1) {
        m_accumulator += BC_FT_TICK_MS;
        if (m_accumulator >= m_delay) {
            m_accumulator = 0;
            return true;
        }
    }
    return false;
}

BCRateReport BCTransferPacer::RateStep(uint64_t bytesMoved, bool flowing, bool fromKick)
{
    BCRateReport report;
    uint64_t now = BCClock::Milliseconds();
    if (now - m_lastReport < 1000)
        return report;
    bool sampled = false;
    uint32_t sample = 0;
    if (flowing) {
        m_sampleTime += now - m_lastReport;
        if (m_sampleTime > 7000) {
            // Whole seconds only: 70000 bytes in 7400 ms count as 7 seconds, or 10000 per second.
            uint64_t seconds = m_sampleTime / 1000;
            sample = uint32_t((bytesMoved - m_sampleBytes) / seconds);
            m_ring[m_ringIndex] = sample;
            m_ringIndex = (m_ringIndex + 1) % BC_FT_RATE_RING;
            m_sampleTime = 0;
            m_sampleBytes = bytesMoved;
            sampled = true;
        }
    }
    report.due = true;
    report.elapsed = uint32_t(now - m_start);
    if (sampled) {
        if (fromKick) {
            report.rate = sample;
        } else {
            uint64_t sum = 0;
            for (uint32_t r : m_ring)
                sum += r;
            report.rate = uint32_t(sum / BC_FT_RATE_RING);
        }
    }
    m_lastReport = now;
    return report;
}
