// Date and time: the shifted "now", zones, comparison and formatting in
// the user's locale.
#include "DateTime.h"
#include "BCClock.h"
#include <cstring>

namespace {

// Stores a moment as the UTC wall clock run through mktime, which makes the number the true time
// plus the standard offset of the machine's zone. InZone takes a zone's offset off again and
// converts to local parts, and the formatters and zone comparisons build on it. TimeToSystemTime
// and SameLocalDate work on plain times, so IsOtherDay removes the shift before it compares.
long PlatformZone()
{
    // _timezone reflects the current zone setting only once _tzset has run.
    _tzset();
    return _timezone;
}

int Sign(long long v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

} // namespace

time_t CurrentTime() { return time_t(BCClock::Seconds()); }

long BCDateTime::ZoneOffset(int zone)
{
    // The int8_t cast accepts a zone kept as an unsigned byte: 156 becomes -100, the local zone,
    // while 10 gives 10 * 1800 = 18000 seconds west.
    return int8_t(zone) == LOCAL_TIME_ZONE ? PlatformZone() : long(int8_t(zone)) * 1800;
}

BCDateTime::BCDateTime(int year, int month, int day, int hour, int minute, int second, int daylight)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = daylight;
    m_time = int32_t(mktime(&t));
}

void BCDateTime::SetFromTime()
{
    time_t now = CurrentTime();
    struct tm utc;
    if (gmtime_s(&utc, &now) != 0) {
        m_time = int32_t(now);
        return;
    }
    utc.tm_isdst = 0;
    m_time = int32_t(mktime(&utc)); // UTC wall clock read as local time
}

void BCDateTime::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT)
        stream.WriteInt(m_time);
    else
        m_time = stream.ReadInt();
}

SYSTEMTIME BCDateTime::TimeToSystemTime(time_t time)
{
    SYSTEMTIME st = {};
    struct tm local;
    if (localtime_s(&local, &time) != 0) {
        // A time that localtime_s refuses becomes the current local time, so callers get a valid
        // date instead of zeros.
        GetLocalTime(&st);
        return st;
    }
    st.wYear = WORD(local.tm_year + 1900);
    st.wMonth = WORD(local.tm_mon + 1);
    st.wDayOfWeek = WORD(local.tm_wday);
    st.wDay = WORD(local.tm_mday);
    st.wHour = WORD(local.tm_hour);
    st.wMinute = WORD(local.tm_min);
    st.wSecond = WORD(local.tm_sec);
    return st;
}

SYSTEMTIME BCDateTime::InZone(int zone) const { return TimeToSystemTime(time_t(m_time) - ZoneOffset(zone)); }

char* BCDateTime::FormatTime(char* buffer, int size, int zone) const
{
    SYSTEMTIME st = InZone(zone);
    if (size > 0 && !GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer, size))
        buffer[0] = '\0';
    return buffer;
}

char* BCDateTime::FormatDate(char* buffer, int size, int zone) const
{
    SYSTEMTIME st = InZone(zone);
    if (size > 0 && !GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, size))
        buffer[0] = '\0';
    return buffer;
}

char* BCDateTime::FormatDateOrEmpty(char* buffer, int size, int zone) const
{
    if (size <= 0)
        return buffer;
    buffer[0] = '\0';
    if (m_time == 0)
        return buffer;
    FormatDate(buffer, size, zone);
    int used = int(strlen(buffer)) + 1;
    // For the date "1/2/2000" used is 9, so the time starts at buffer + 9; a date that fills the
    // buffer leaves the time out.
    if (used < size)
        FormatTime(buffer + used, size - used, zone);
    return buffer;
}

int BCDateTime::Compare(const BCDateTime& other) const { return Sign((long long)m_time - other.m_time); }

int BCDateTime::CompareDate(const BCDateTime& other, int zone, int otherZone) const
{
    SYSTEMTIME a = InZone(zone), b = other.InZone(otherZone);
    // The weights keep the parts from overlapping: a day is at most 31, below 35, and month with
    // day reaches at most 12 * 35 + 31 = 451, below 500, so the sums order as the dates do.
    return Sign((long long)(a.wYear * 500 + a.wMonth * 35 + a.wDay) - (b.wYear * 500 + b.wMonth * 35 + b.wDay));
}

int BCDateTime::CompareTime(const BCDateTime& other, int zone, int otherZone) const
{
    SYSTEMTIME a = InZone(zone), b = other.InZone(otherZone);
    return Sign((long long)(a.wHour * 100 + a.wMinute) - (b.wHour * 100 + b.wMinute));
}

int32_t BCDateTime::DifferenceInZones(const BCDateTime& other, int zone, int otherZone) const
{
    // The other's wall clock minus this one's, each as shown in its zone: equal times in zones 10
    // and 4 give 6 * 1800 = 10800 seconds.
    return int32_t((int8_t(zone) - int8_t(otherZone)) * 1800 + other.m_time - m_time);
}

bool BCDateTime::SameLocalDate(time_t time, time_t otherTime)
{
    SYSTEMTIME a = TimeToSystemTime(time), b = TimeToSystemTime(otherTime);
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

int BCDateTime::IsOtherDay(time_t time, time_t otherTime)
{
    long shift = ZoneOffset(LOCAL_TIME_ZONE);
    return SameLocalDate(time - shift, otherTime - shift) ? 0 : 1;
}

char* FormatTimeInZone(char* buffer, int size, int zone) { return BCDateTime().FormatTime(buffer, size, zone); }

char* FormatLocalTime(char* buffer, int size)
{
    return FormatTimeInZone(buffer, size, BCDateTime::SecondsToHalfHours(BCDateTime::ZoneOffset(LOCAL_TIME_ZONE)));
}
