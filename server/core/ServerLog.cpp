// Log lines, file names by date and size, and the "Last Login File" value.
// A burst of lines shares one open of the file: opening and closing it for
// every line cost a guesser's every refusal a quarter of a millisecond of
// the main thread. The file stays open at most a second and is closed by
// the periodic pass, so that it can be moved or removed between bursts.
#include "ServerLog.h"
#include "BCClock.h"
#include "BCRegReader.h"
#include "BCSettings.h"
#include "ServerClock.h"
#include "ZCException.h"
#include "ZCTextFileStream.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long long kMegabyte = 1048576ull;
// Part numbers tried when files of one date have all reached the size.
constexpr int kMaxLogParts = 999;
// How long lines may go on into a file opened for an earlier one.
constexpr uint64_t kHoldOpenMs = 1000;

struct LogState {
    LogState() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    ZCTextFileStream file;
    char fileName[260] = "";
    // The file the stream has open, and since when.
    char openName[260] = "";
    uint64_t openedAt = 0;
    struct tm date = {};
    int part = 0;
    unsigned long long size = 0;
    BCLogSettings settings = {};
};

LogState& State()
{
    static LogState state;
    return state;
}

void FormatName(const BCLogSettings& s, const struct tm& date, int part, char (&out)[260])
{
    char stem[32];
    snprintf(stem, sizeof stem, "%02d%02d%02d", date.tm_year % 100, date.tm_mon + 1, date.tm_mday);
    char suffix[16] = "";
    if (part > 0)
        snprintf(suffix, sizeof suffix, "-%d", part);
    if (s.logToFile)
        snprintf(out, sizeof out, "%s%s\\%s%s.log", s.logDirectoryName, s.logFileName, stem, suffix);
    else
        snprintf(out, sizeof out, "%s\\Kiv%s%s.log", s.logDirectoryName, stem, suffix);
}

// Size of a file, 0 when it is missing or cannot be opened; the file is
// created as the server would find it when it writes.
unsigned long long ReadFileSize(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size;
    unsigned long long result = GetFileSizeEx(file, &size) ? (unsigned long long)size.QuadPart : 0;
    CloseHandle(file);
    return result;
}

// Size of an existing file without creating it; -1 when it is missing.
long long ExistingFileSize(const char* name)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data))
        return -1;
    return (long long)(((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow);
}

void BuildLogFileName(LogState& st, const struct tm& date, int part)
{
    FormatName(st.settings, date, part, st.fileName);
    SetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File", st.fileName);
    st.date = date;
    st.part = part;
}

bool OtherDay(const struct tm& a, const struct tm& b) { return a.tm_year != b.tm_year || a.tm_yday != b.tm_yday; }
bool OtherMonth(const struct tm& a, const struct tm& b) { return a.tm_year != b.tm_year || a.tm_mon != b.tm_mon; }

// The file has reached the size limit: go on in the first part of today's
// date that is still below it (part 0 again when the date has changed).
void StartNextPart(LogState& st, const struct tm& now, unsigned long long limit)
{
    int part = OtherDay(now, st.date) ? 0 : st.part + 1;
    for (; part < kMaxLogParts; ++part) {
        char name[260];
        FormatName(st.settings, now, part, name);
        long long size = ExistingFileSize(name);
        if (size < 0 || (unsigned long long)size < limit)
            break;
    }
    BuildLogFileName(st, now, part);
    long long size = ExistingFileSize(st.fileName);
    st.size = size < 0 ? 0 : (unsigned long long)size;
}

void RenewFileName(LogState& st)
{
    struct tm now;
    ServerLocalTime(ServerNow(), &now);
    const BCLogSettings& s = st.settings;
    switch (s.openLogPeriod) {
    case 0:
        if (OtherDay(now, st.date))
            BuildLogFileName(st, now, 0);
        break;
    case 1:
        if (OtherMonth(now, st.date) || (now.tm_wday == 0 && OtherDay(now, st.date)))
            BuildLogFileName(st, now, 0);
        break;
    case 2:
        if (OtherMonth(now, st.date))
            BuildLogFileName(st, now, 0);
        break;
    case 3:
        // A limit of 0 would start a file for every line: no size limit.
        if (s.openLogSize != 0 && st.size >= s.openLogSize * kMegabyte)
            StartNextPart(st, now, s.openLogSize * kMegabyte);
        break;
    default:
        break;
    }
}

} // namespace

const char* GetLogLevelName(DWORD level)
{
    switch (level) {
    case BC_LOG_INFO:
        return "Info";
    case BC_LOG_WARNING:
        return "Warning";
    case BC_LOG_DEBUG:
        return "Debug";
    default:
        return "Error";
    }
}

void FormatLogTime(unsigned seconds, char (&out)[32])
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm t;
    ServerLocalTime(seconds, &t);
    snprintf(out, sizeof out, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday % 7], months[t.tm_mon % 12], t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
}

void OpenLog()
{
    BCSettings& settings = GetServerSettings();
    LogState& st = State();
    EnterCriticalSection(&st.lock);
    st.file.Close();
    settings.GetLogSettings(&st.settings);
    if (st.settings.enableLogging) {
        struct tm now;
        ServerLocalTime(ServerNow(), &now);
        BuildLogFileName(st, now, 0);
        st.size = ReadFileSize(st.fileName);
    }
    LeaveCriticalSection(&st.lock);
}

int BeginLogLine(DWORD level)
{
    BCSettings& settings = GetServerSettings();
    // Filtered lines take no lock.
    if (!*static_cast<volatile int*>(&settings.enableLogging)
        || (level & *static_cast<volatile DWORD*>(&settings.logType)) == 0)
        return 0;

    LogState& st = State();
    EnterCriticalSection(&st.lock);
    settings.GetLogSettings(&st.settings);
    if (st.settings.autoOpenLog)
        RenewFileName(st);
    const uint64_t now = BCClock::Milliseconds();
    if (st.file.IsOpen() && (strcmp(st.openName, st.fileName) != 0 || now - st.openedAt >= kHoldOpenMs))
        st.file.Close();
    if (!st.file.IsOpen()) {
        try {
            st.file.Open(st.fileName, ZC_MODE_APPN);
        } catch (const ZCException&) {
            LeaveCriticalSection(&st.lock);
            return 0;
        }
        snprintf(st.openName, sizeof st.openName, "%s", st.fileName);
        st.openedAt = now;
    }
    return 1;
}

void EndLogLine()
{
    LogState& st = State();
    // Readers of the file see the line at once.
    st.file.Flush();
    // The file's end, as the position of an appending text stream is not.
    // Only new files by size need it; any other mode leaves it unread.
    if (st.settings.openLogPeriod == 3) {
        long long size = ExistingFileSize(st.fileName);
        if (size >= 0)
            st.size = (unsigned long long)size;
    }
    LeaveCriticalSection(&st.lock);
}

void WriteLog(DWORD level, const char* source, const char* text, const char* extra1, const char* extra2)
{
    if (!BeginLogLine(level))
        return;
    char when[32];
    FormatLogTime(ServerNow(), when);
    ZCTextFileStream& file = State().file;
    try {
        file.WriteStrings(4, GetLogLevelName(level), " ", when, " ");
        file.WriteStrings(2, source ? source : "", " ");
        for (const char* field : {text, extra1, extra2})
            if (field)
                file.WriteStrings(2, field, " ");
        file.NewLine();
    } catch (const ZCException&) {
    }
    EndLogLine();
}

void WriteServerLog(DWORD level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLog(level, BC_LOG_SERVER, text);
}

void GetLogFileName(char* buffer, int size)
{
    if (size < 1)
        return;
    LogState& st = State();
    EnterCriticalSection(&st.lock);
    snprintf(buffer, size_t(size), "%s", st.fileName);
    LeaveCriticalSection(&st.lock);
}

void CloseLogFile()
{
    LogState& st = State();
    EnterCriticalSection(&st.lock);
    st.file.Close();
    LeaveCriticalSection(&st.lock);
}
