// Server log: line format, level mask, file names, new files by day,
// week, month and size, and a file held open only between lines of a burst.
#include "BCRegReader.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>

namespace {

// Each test drives the log through the registry settings it reads: values go under the service
// key, Apply() reloads them and opens the log, WriteLog() adds lines, and the files are read back
// from a temporary folder. A changed value has no effect before Apply(). The clock is set by the
// test, so line times and dated file names can be predicted. The settings are shared by the whole
// process, so SetUp writes every value the tests depend on, and TearDown removes the key again.
class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_key.String("Enable Logging", "Yes");
        // 0xFF contains the bits 1, 4, 16 and 128 used by the mask test, so all four levels are
        // written unless a test narrows the mask.
        m_key.Dword("Log Type", 0xFF);
        m_key.String("Log Directory Name", m_dir.Path().c_str());
        // Earlier reloads keep what a missing value does not replace.
        m_key.String("Auto Open Log", "No");
        m_key.String("Log To File", "No");
        Apply();
    }
    void TearDown() override
    {
        // The key goes before the reload, so the reload runs without this test's values.
        ServiceKey::Remove();
        ReloadGlobalSettings();
    }
    // The reload comes first because the directory, base name and level mask must be in force when
    // the log is opened.
    void Apply()
    {
        ReloadGlobalSettings();
        OpenLog();
    }
    std::string File(const char* name) const { return m_dir.Path() + "\\" + name; }
    // Asked for afresh at each use, since a write may move the log on to another file.
    std::string Current() const
    {
        char name[260];
        GetLogFileName(name, sizeof name);
        return name;
    }
    // Sets the clock to a local date and time.
    void SetLocal(int year, int month, int day, int hour = 12)
    {
        // mktime counts years from 1900 and months from 0, so 2000-01-29 becomes 100, 0, 29. The
        // default hour of noon keeps the date clear of midnight.
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        // A negative value lets mktime work out whether daylight saving applies; a fixed 0 could
        // shift the hour on summer dates.
        t.tm_isdst = -1;
        m_clock.clock.now = uint32_t(mktime(&t));
    }

    ScopedClock m_clock;
    ServiceKey m_key;
    TempFolder m_dir{"log"};
};

} // namespace

// Every part of a line is followed by one space, the last one included. A null text or argument
// adds nothing, not even its space, so "w", null, "second" gives "w second ". A level of 2 has no
// name of its own and is shown as Error.
TEST_F(Log, LineHoldsLevelTimeSourceTextAndFields)
{
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Init Server ver 1.12 beta 98f");
    WriteLog(BC_LOG_DEBUG, BC_LOG_ODBC, "text", "one", "two");
    WriteLog(BC_LOG_ERROR, BC_LOG_SERVER, nullptr);
    WriteLog(BC_LOG_WARNING, BC_LOG_SERVER, "w", nullptr, "second");
    WriteLog(2, BC_LOG_SERVER, "odd level");

    char when[32];
    FormatLogTime(m_clock.clock.now, when);
    // ctime's text is 24 characters without its newline and NUL.
    ASSERT_EQ(strlen(when), 24u);
    std::string t(when);
    std::vector<std::string> expected = {
        "Info " + t + " Server Init Server ver 1.12 beta 98f ",
        "Debug " + t + " ODBC text one two ",
        "Error " + t + " Server ",
        "Warning " + t + " Server w second ",
        "Error " + t + " Server odd level ",
    };
    EXPECT_EQ(ReadLines(Current()), expected);
    // The lines compared above carry no line ends, so the raw bytes are searched for the closing
    // space and CR LF.
    EXPECT_NE(ReadWhole(Current()).find(" \r\n"), std::string::npos);
}

TEST_F(Log, TimeTextIsCtimeForm)
{
    SetLocal(1999, 1, 24, 9);
    char when[32];
    FormatLogTime(m_clock.clock.now, when);
    EXPECT_STREQ(when, "Sun Jan 24 09:00:00 1999");
    // A one-digit day is padded with a space, not a zero, which keeps the text at a fixed width.
    SetLocal(2000, 3, 5, 23);
    FormatLogTime(m_clock.clock.now, when);
    EXPECT_STREQ(when, "Sun Mar  5 23:00:00 2000");
}

TEST_F(Log, LogTypeMasksTheLevels)
{
    // The mask is a sum of level bits: 132 is 128 + 4 and lets both Info and Debug through, while
    // 0 lets nothing through.
    struct Case {
        DWORD mask;
        std::vector<std::string> levels;
    } cases[] = {
        {0, {}},
        {132, {"Info", "Debug"}},
        {1, {"Error"}},
        {16, {"Warning"}},
    };
    for (const Case& c : cases) {
        m_key.Dword("Log Type", c.mask);
        Apply();
        // The clock stands still, so every case uses the same file name; deleting the file leaves
        // only this case's lines to be read.
        DeleteFileA(Current().c_str());
        for (DWORD level : {BC_LOG_ERROR, BC_LOG_INFO, BC_LOG_WARNING, BC_LOG_DEBUG})
            WriteLog(level, BC_LOG_SERVER, "x");
        std::vector<std::string> levels;
        for (const std::string& line : ReadLines(Current()))
            levels.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(levels, c.levels) << "mask " << c.mask;
    }
}

TEST_F(Log, NothingIsWrittenWithLoggingOff)
{
    m_key.String("Enable Logging", "No");
    Apply();
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "x");
    // Holds whether the log made no file at all or left an empty one.
    for (const std::string& f : m_dir.Files())
        EXPECT_EQ(ReadWhole(File(f.c_str())), "") << f;
}

TEST_F(Log, FileNamesFollowTheDateAndArePublished)
{
    SetLocal(2000, 1, 9);
    Apply();
    // The date part is two digits each of year, month and day: 2000-01-09 gives 000109.
    EXPECT_EQ(Current(), File("Kiv000109.log"));
    char published[260] = "";
    GetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), "Parameters", "Last Login File", published,
                      sizeof published);
    EXPECT_EQ(Current(), published);

    // The base name joins the directory as it stands.
    m_key.String("Log To File", "Yes");
    m_key.String("Log File Name", "\\Server");
    // The base name leads into a subfolder, which has to exist before the log is opened there.
    CreateDirectoryA(File("Server").c_str(), nullptr);
    Apply();
    EXPECT_EQ(Current(), File("Server\\000109.log"));
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "in a folder");
    EXPECT_EQ(ReadLines(Current()).size(), 1u);
    // RemoveDirectoryA only takes an empty folder, so the file goes first.
    DeleteFileA(Current().c_str());
    RemoveDirectoryA(File("Server").c_str());
}

TEST_F(Log, NewFilesBeginByPeriod)
{
    // 2000-01-29 is a Saturday.
    struct Step {
        int month, day;
        const char* file;
    };
    // Period 0 starts a file each day and 2 each month. Period 1 starts one on Sunday, here
    // January 30, and also at a new month: February 1 is a Tuesday of the same week, yet gets its
    // own file.
    struct Case {
        DWORD period;
        std::vector<Step> steps;
    } cases[] = {
        {0, {{1, 29, "Kiv000129.log"}, {1, 30, "Kiv000130.log"}, {1, 31, "Kiv000131.log"}}},
        {1,
         {{1, 28, "Kiv000128.log"},
          {1, 29, "Kiv000128.log"},
          {1, 30, "Kiv000130.log"},
          {1, 31, "Kiv000130.log"},
          {2, 1, "Kiv000201.log"}}},
        {2, {{1, 28, "Kiv000128.log"}, {1, 31, "Kiv000128.log"}, {2, 2, "Kiv000202.log"}}},
    };
    m_key.String("Auto Open Log", "Yes");
    // With no size limit, only the date can start a new file.
    m_key.Dword("Open Log Size", 0);
    for (const Case& c : cases) {
        m_key.Dword("Open Log Period", c.period);
        // The log is opened on the first step's date, so that date names the file which the later
        // steps keep or leave.
        SetLocal(2000, c.steps[0].month, c.steps[0].day);
        Apply();
        for (const Step& s : c.steps) {
            SetLocal(2000, s.month, s.day);
            // The write is what makes the log compare dates, so the name is checked after it.
            WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "x");
            EXPECT_EQ(Current(), File(s.file)) << "period " << c.period << " day " << s.month << "/" << s.day;
        }
    }
}

TEST_F(Log, WithoutAutoOpenTheNameStaysUntilTheNextOpen)
{
    SetLocal(2000, 1, 29);
    Apply();
    SetLocal(2000, 2, 3);
    // Five days and a month change have passed, but SetUp turned automatic opening off, so the
    // line still goes to the January file.
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "x");
    EXPECT_EQ(Current(), File("Kiv000129.log"));
}

TEST_F(Log, ByteSizeInMegabytesStartsTheNextPartOfTheDay)
{
    m_key.String("Auto Open Log", "Yes");
    m_key.Dword("Open Log Period", 3);
    m_key.Dword("Open Log Size", 1);
    SetLocal(2000, 1, 9);
    // Today's file is already just under one megabyte.
    std::string first = File("Kiv000109.log");
    FILE* f = fopen(first.c_str(), "wb");
    // Ten bytes are left below 1048576. The first line is longer than that but is still written
    // whole to this file, because the file was under the limit when the line came; the second line
    // finds it over the limit and goes to part 1.
    std::string filler(1048576 - 10, 'x');
    fwrite(filler.data(), 1, filler.size(), f);
    fclose(f);
    Apply();

    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "crosses the megabyte");
    EXPECT_EQ(Current(), first);
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "goes to the next file");
    EXPECT_EQ(Current(), File("Kiv000109-1.log"));
    EXPECT_EQ(ReadLines(Current()).size(), 1u);

    // A restart finds the full file and moves on again at its first line.
    Apply();
    EXPECT_EQ(Current(), first);
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "after a restart");
    EXPECT_EQ(Current(), File("Kiv000109-1.log"));
    // The earlier line of part 1 is still there: the log appends to an existing part and does not
    // empty it.
    EXPECT_EQ(ReadLines(Current()).size(), 2u);

    // Size 0 sets no limit.
    m_key.Dword("Open Log Size", 0);
    Apply();
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "x");
    EXPECT_EQ(Current(), first);
}

TEST_F(Log, AMissingDirectoryLosesLinesQuietly)
{
    m_key.String("Log Directory Name", (m_dir.Path() + "\\absent").c_str());
    Apply();
    // The folder "absent" is never made. Reaching the loop shows that the write returned, and the
    // loop shows that no text landed in the parent folder.
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "lost");
    for (const std::string& f : m_dir.Files())
        EXPECT_EQ(ReadWhole(File(f.c_str())), "") << f;
}

TEST_F(Log, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 4, kLines = 50;
    auto writer = [](LPVOID) -> DWORD {
        for (int i = 0; i < kLines; ++i)
            WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "a line written whole", "by", "one thread");
        return 0;
    };
    HANDLE threads[kThreads];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, writer, nullptr, 0, nullptr);
    // All four threads must end before the file is read, or the count of 4 * 50 = 200 lines could
    // come up short.
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    std::vector<std::string> lines = ReadLines(Current());
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    // A line mixed with another thread's text would lack this unbroken run of source, text and
    // both arguments.
    for (const std::string& line : lines)
        EXPECT_NE(line.find(" Server a line written whole by one thread "), std::string::npos);
}

TEST_F(Log, LinesAreReadableAtOnceAndTheClosedFileCanBeMoved)
{
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "first");
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "second");
    // The file stays open for the burst, yet every line is already there.
    EXPECT_EQ(ReadLines(Current()).size(), 2u);

    // Once closed (the periodic pass does it) the file is free: moved away,
    // the next line starts the current name anew.
    CloseLogFile();
    const std::string moved = Current() + ".old";
    ASSERT_TRUE(MoveFileA(Current().c_str(), moved.c_str()));
    BCClock::Advance(1000);
    WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "third");
    const std::vector<std::string> lines = ReadLines(Current());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("third"), std::string::npos);
    EXPECT_EQ(ReadLines(moved).size(), 2u);
    CloseLogFile();
    DeleteFileA(moved.c_str());
}
