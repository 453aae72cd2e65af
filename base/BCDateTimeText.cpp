// Date and time texts of BCDateTime, in the user's locale and a chosen zone.
#include "BCDateTime.h"
#include <cstdio>
#include <cstring>

namespace kivbase {

namespace {

// The seconds as the zone's calendar time sees them, ready for localtime.
int64_t Shifted(uint32_t seconds, int zone)
{
    if (zone == -100)
        return int64_t(seconds);
    TIME_ZONE_INFORMATION zoneInfo;
    GetTimeZoneInformation(&zoneInfo);
    const int64_t ownOffset = int64_t(zoneInfo.Bias) * 60; // seconds west of Greenwich
    // localtime adds the own zone back; the wanted zone is zone * 1800 west.
    return int64_t(seconds) - int64_t(zone) * 1800 + ownOffset;
}

} // namespace

SYSTEMTIME BCDateTime::ToSystemTime(int64_t seconds)
{
    SYSTEMTIME out = {};
    time_t t = time_t(seconds);
    struct tm parts;
    if (seconds < 0 || localtime_s(&parts, &t) != 0) {
        GetLocalTime(&out);
        out.wMilliseconds = 0;
        return out;
    }
    out.wYear = WORD(parts.tm_year + 1900);
    out.wMonth = WORD(parts.tm_mon + 1);
    out.wDayOfWeek = WORD(parts.tm_wday);
    out.wDay = WORD(parts.tm_mday);
    out.wHour = WORD(parts.tm_hour);
    out.wMinute = WORD(parts.tm_min);
    out.wSecond = WORD(parts.tm_sec);
    return out;
}

void BCDateTime::FormatDate(char* buffer, int size, int zone) const
{
    SYSTEMTIME st = ToSystemTime(Shifted(m_time, zone));
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, size) && size > 0)
        buffer[0] = '\0';
}

void BCDateTime::FormatTime(char* buffer, int size, int zone) const
{
    SYSTEMTIME st = ToSystemTime(Shifted(m_time, zone));
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer, size) && size > 0)
        buffer[0] = '\0';
}

void BCDateTime::FormatDateTime(char* buffer, int size, int zone) const
{
    if (size <= 0)
        return;
    if (m_time == 0) {
        snprintf(buffer, size_t(size), "N\\A");
        return;
    }
    FormatDate(buffer, size, zone);
    int n = int(strlen(buffer));
    if (n + 2 >= size)
        return;
    buffer[n++] = ' ';
    FormatTime(buffer + n, size - n, zone);
}

int BCDateTime::Compare(const BCDateTime& other, int ownZone, int otherZone) const
{
    auto key = [](const SYSTEMTIME& st) { return st.wYear * 500 + st.wMonth * 35 + st.wDay; };
    int a = key(ToSystemTime(Shifted(m_time, ownZone)));
    int b = key(ToSystemTime(Shifted(other.m_time, otherZone)));
    return a > b ? 1 : a < b ? -1 : 0;
}

} // namespace kivbase
