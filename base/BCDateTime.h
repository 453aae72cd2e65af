// A point in time (32-bit seconds since 1970 UTC) that serialises itself:
// the version word, then the seconds, six bytes in all.
#pragma once
#include "BCSerializable.h"
#include <cstdint>
#include <ctime>

namespace kivbase {

class BCDateTime : public BCSerializable {
public:
    BCDateTime() { SetToNow(); }
    explicit BCDateTime(uint32_t seconds) : m_time(seconds) {}

    void SetToNow();
    void Serialize(ZCStream& stream, uint32_t mode) override;

    uint32_t GetTime() const { return m_time; }
    void SetTime(uint32_t seconds) { m_time = seconds; }
    // The stored 32-bit seconds widened to the platform's 64-bit time.
    time_t ToTimeT() const { return time_t(m_time); }

    bool operator==(const BCDateTime& o) const { return m_time == o.m_time; }
    bool operator!=(const BCDateTime& o) const { return m_time != o.m_time; }
    bool operator<(const BCDateTime& o) const { return m_time < o.m_time; }

private:
    uint32_t m_time = 0;
};

} // namespace kivbase
