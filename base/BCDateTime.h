// A point in time (32-bit seconds since 1970 UTC) that serialises itself:
// the version word, then the seconds, six bytes in all.
#pragma once
#include "BCSerializable.h"
#include <cstdint>
#include <ctime>
#include <windows.h>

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

    // Texts of the stored time in the user's locale. zone: half hours west
    // of UTC, or -100 for the computer's own zone.
    void FormatDate(char* buffer, int size, int zone) const;
    void FormatTime(char* buffer, int size, int zone) const; // without seconds
    // "N\A" for time 0, else the date, a blank and the time.
    void FormatDateTime(char* buffer, int size, int zone) const;
    // The calendar days compared (1 later, 0 same day, -1 earlier).
    int Compare(const BCDateTime& other, int ownZone, int otherZone) const;
    // Local broken-down time of seconds; the current time when they do not convert.
    static SYSTEMTIME ToSystemTime(int64_t seconds);

    bool operator==(const BCDateTime& o) const { return m_time == o.m_time; }
    bool operator!=(const BCDateTime& o) const { return m_time != o.m_time; }
    bool operator<(const BCDateTime& o) const { return m_time < o.m_time; }

private:
    uint32_t m_time = 0;
};

} // namespace kivbase
