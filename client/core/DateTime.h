// The client's date and time record. It holds the current UTC wall-clock
// time read as if it were local time; formatting undoes that by taking off
// a zone's offset (half hours west of UTC, -100 = the local zone) before
// converting to local broken-down time.
#pragma once
#include "RecordBase.h"
#include <windows.h>
#include <cstdint>
#include <ctime>

constexpr int8_t LOCAL_TIME_ZONE = -100;

// "Now" as the clock seam gives it (tests freeze that clock).
time_t CurrentTime();

// The client's own; the base library has a different class of this name.
namespace kivclient {

class BCDateTime : public BCSerializable {
public:
    BCDateTime() { SetFromTime(); }
    BCDateTime(int year, int month, int day, int hour, int minute, int second, int daylight);
    explicit BCDateTime(int32_t time) : m_time(time) {}

    void SetFromTime();
    void Serialize(ZCStream& stream, uint32_t mode) override;

    char* FormatTime(char* buffer, int size, int zone) const;
    char* FormatDate(char* buffer, int size, int zone) const;
    // Empty for time 0; otherwise the short date and, behind its NUL, the time.
    char* FormatDateOrEmpty(char* buffer, int size, int zone) const;

    int Compare(const BCDateTime& other) const;
    int CompareDate(const BCDateTime& other, int zone, int otherZone) const;
    int CompareTime(const BCDateTime& other, int zone, int otherZone) const;
    int32_t DifferenceInZones(const BCDateTime& other, int zone, int otherZone) const;

    int32_t GetTime() const { return m_time; }
    void SetTime(int32_t time) { m_time = time; }
    // The local broken-down time of the value shifted by the zone.
    SYSTEMTIME InZone(int zone) const;

    static SYSTEMTIME TimeToSystemTime(time_t time);
    // For stored (shifted) times: 0 when both fall on one local date.
    static int IsOtherDay(time_t time, time_t otherTime);
    // For plain times: whether both fall on one local date.
    static bool SameLocalDate(time_t time, time_t otherTime);
    static int SecondsToHalfHours(long seconds) { return int(seconds / 1800); }
    // The zone's offset in seconds west of UTC.
    static long ZoneOffset(int zone);

private:
    int32_t m_time = 0;
};

} // namespace kivclient
using kivclient::BCDateTime;

char* FormatTimeInZone(char* buffer, int size, int zone);
char* FormatLocalTime(char* buffer, int size);
