// The history's text log: chunking, field widths, headers and whole tabs
// written to a real file and read back.
#include "BCClock.h"
#include "BCEvent.h"
#include "HistoryLog.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The first test checks how NextChunk cuts a text; the others write through BCHistoryLog to a
// temporary file and compare what is read back. The fixture opens the file for writing, and
// Contents closes it before reading, so all writing has to come first. Time zone and clock are
// fixed where dates are written, which makes the header predictable, while the width of the date
// and time fields is measured and built into the expected text.
struct ChunkCase {
    const char* text;
    int limit;
    const char* chunk;
    // Counts the characters taken from the text, including a skipped blank or break, so it can
    // exceed the chunk's length: "ab\r\ncd" gives "ab" but consumes 4.
    int consumed;
};

// In "one two three" with limit 9 the last blank is at index 7: the chunk is the 7 characters
// before it, and 8 are consumed. With a leading blank the chunk is empty, yet 1 is consumed, so a
// caller's loop still ends.
TEST(HistoryLogChunks, NextChunkCutsAtBreaksBlanksOrTheLimit)
{
    const ChunkCase cases[] = {
        {"short", 10, "short", 5},
        {"one two three", 9, "one two", 8}, // last blank at or before the limit
        {"abcdefghijkl", 5, "abcde", 5},    // no blank: exactly the limit
        {"ab\r\ncd", 10, "ab", 4},          // "\r\n" skipped together
        {"ab\rcd", 10, "ab", 3},            // a lone "\r"
        {"ab\ncd", 10, "ab", 3},            // a lone "\n"
        {"abc\r", 10, "abc", 4},            // "\r" as the last character reads no further
        {"abcde\r\nfg", 5, "abcde", 7},     // a break right at the limit
        {" abcdefgh", 4, "", 1},            // a leading blank still moves on
        {"", 5, "", 0},
    };
    for (const ChunkCase& c : cases) {
        std::string chunk;
        EXPECT_EQ(c.consumed, NextChunk(c.limit, c.text, chunk)) << c.text;
        EXPECT_EQ(c.chunk, chunk) << c.text;
    }
}

class HistoryLogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        _putenv("TZ=UTC0");
        _tzset();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        m_path = std::string(dir) + "kiv_history_log_test.txt";
        m_file = fopen(m_path.c_str(), "w");
        ASSERT_NE(nullptr, m_file);
    }
    void TearDown() override
    {
        // Null when Contents has already closed the file, which must not be closed twice.
        if (m_file)
            fclose(m_file);
        remove(m_path.c_str());
        // Lets go of the clock that some of the tests freeze, so later tests are not stuck at that
        // moment.
        BCClock::Release();
    }
    // Closes the log and reads it back as text.
    std::string Contents()
    {
        // Closing flushes the buffered output, without which the end of the log could be absent.
        // Contents can be called once per test, as the stream is gone afterwards.
        fclose(m_file);
        m_file = nullptr;
        FILE* in = fopen(m_path.c_str(), "r");
        std::string text;
        int c;
        while ((c = fgetc(in)) != EOF)
            text += char(c);
        fclose(in);
        return text;
    }
    std::string m_path;
    FILE* m_file = nullptr;
};

TEST_F(HistoryLogFile, WrappedTextsKeepEveryCharacterAtAnyIndent)
{
    BCHistoryLog log(m_file);
    // The marked ends show a character lost at either side. At indent 10 the chunks hold 80 - 10 =
    // 70 characters, so 130 fall into 70 and 60.
    std::string blankFree(130, 'x');
    blankFree[0] = 'A';
    blankFree[129] = 'Z';
    ASSERT_TRUE(log.WriteWrapped(blankFree.c_str(), 10, 0));          // pieces of 70, none lost
    ASSERT_TRUE(log.WriteWrapped("deep indent text goes on", 85, 0)); // chunks of 20
    ASSERT_TRUE(log.WriteWrapped("ends in a lone return\r", 2, 0));
    ASSERT_TRUE(log.WriteWrapped("", 4, 0));
    ASSERT_TRUE(log.WriteWrapped("field", 0, 8));
    ASSERT_TRUE(log.WriteWrapped("a much longer field", 0, 6));
    std::string expected = blankFree.substr(0, 70) + "\n" + std::string(10, ' ') + blankFree.substr(70) + "\n";
    // Indent 85 would leave less than nothing of the 80 columns, so the minimum of 20 applies, and
    // the last blank within it follows "text". Only continuation lines are indented; the first is
    // taken to start at that column already.
    expected += "deep indent text\n" + std::string(85, ' ') + "goes on\n";
    expected += "ends in a lone return\n";
    expected += "\n";
    // A width other than 0 writes one field and no line end: "field" is padded to 8, and the
    // longer text is cut at a blank to 6 with the rest dropped.
    expected += "field   a much";
    EXPECT_EQ(expected, Contents());
}

TEST_F(HistoryLogFile, HeaderAndTabsAsTheyAreExported)
{
    BCClock::Freeze(945349199, 0); // 1999-12-16 12:59:59 UTC
    BCHistoryLogWidths widths = MeasureHistoryLogWidths();
    ASSERT_GT(widths.date, 0);
    ASSERT_GT(widths.time, 0);

    BCHistoryLog log(m_file);
    ASSERT_TRUE(log.WriteLogHeader(HistoryLogTitle(false, 2), 1002, "Bob"));

    BCEvent received(EVENT_MESSAGE, 1002, "hello\r\nsecond line");
    BCEvent sent(EVENT_MESSAGE, 1002, "hi");
    sent.m_direction = EVENT_SENT;
    BCPtrArray messages;
    // The array holds addresses of events on the stack, so nothing may delete them through it.
    messages.Add(&received);
    messages.Add(&sent);
    ASSERT_TRUE(log.WriteMessagesLog(messages, "Bob", "Alice", widths));

    BCEvent url(EVENT_URL, 1002, "site\xFEhttp://127.0.0.1/");
    BCPtrArray list;
    list.Add(&url);
    ASSERT_TRUE(log.WriteListLog(list, false, false, widths));

    char date[64], time[64];
    received.m_time.FormatDate(date, sizeof date, LOCAL_TIME_ZONE);
    received.m_time.FormatTime(time, sizeof time, LOCAL_TIME_ZONE);
    std::string d = date, t = time;
    ASSERT_LE(d.size(), size_t(widths.date)); // no date is cut short
    // Dates and times are padded to their measured widths, as the log's fixed fields are.
    d.resize(size_t(widths.date), ' ');
    t.resize(size_t(widths.time), ' ');
    std::string expected = std::string("--------------------------------------\n"
                                       "          Kiv Messages Log For:       \n")
                           + std::string(15, ' ') + "1002  Bob\n" + " Started on Thu Dec 16 12:59:59 1999\n"
                           + "--------------------------------------\n";
    // The name field is as wide as the longer name, "Alice", 5; the 3 are the blanks after date,
    // time and name. Further lines of a message start under its text.
    int indent = widths.date + widths.time + 5 + 3;
    expected += d + " " + t + " Bob   hello\n" + std::string(size_t(indent), ' ') + "second line\n\n";
    expected += d + " " + t + " Alice hi\n\n";
    char history[512] = "";
    url.GetHistoryText(history, sizeof history);
    std::string first;
    // "URL Message" in a field of 10 is cut at its blank.
    std::string kind = "URL        ";
    // The 13 are the 10 of the kind field and the three blanks after kind, date and time; what is
    // left of 80 columns is the first chunk's limit.
    NextChunk(80 - (widths.date + widths.time + 13), history, first);
    std::string written = Contents();
    EXPECT_EQ(0u, written.find(expected)) << written;
    EXPECT_NE(std::string::npos, written.find(kind + d + " " + t + " " + first + "\n"))
        << written << "\nwanted: " << kind + d + " " + t + " " + first;
}

TEST_F(HistoryLogFile, EmptyTabWritesOnlyTheHeaderAndOwnerTitlesDiffer)
{
    BCClock::Freeze(0, 0);
    BCHistoryLog log(m_file);
    BCPtrArray none;
    // At 52 characters the line is longer than the rules around it, so it gets no indent, and it
    // is not cut.
    ASSERT_TRUE(log.WriteLogHeader(HistoryLogTitle(true, 3), 1001, "A name well over forty characters long, really"));
    ASSERT_TRUE(log.WriteListLog(none, true, true, MeasureHistoryLogWidths()));
    EXPECT_EQ("--------------------------------------\n"
              "     Kiv Outgoing History Log For:    \n"
              "1001  A name well over forty characters long, really\n"
              " Started on Thu Jan 01 00:00:00 1970\n"
              "--------------------------------------\n",
              Contents());
    // Tab 1 is titled differently for the owner and for a contact, and the owner's outgoing title
    // belongs to tab 3.
    EXPECT_STREQ("     Kiv Skybell History Log For:     \n", HistoryLogTitle(true, 1));
    EXPECT_STREQ("     Kiv Outgoing History Log For:    \n", HistoryLogTitle(false, 1));
    EXPECT_STREQ("   Kiv Postflare History Log For:  \n", HistoryLogTitle(true, 2));
    EXPECT_STREQ("     Kiv Incoming History Log For:    \n", HistoryLogTitle(true, 0));
}

TEST_F(HistoryLogFile, AFailingStreamIsReported)
{
    fclose(m_file);
    // The file exists because SetUp created it. m_file stays set, so TearDown closes this stream.
    // The refusal comes with the write itself and is not put off by buffering.
    m_file = fopen(m_path.c_str(), "r"); // a read-only stream refuses every write
    ASSERT_NE(nullptr, m_file);
    BCHistoryLog log(m_file);
    EXPECT_FALSE(log.WriteLogHeader(HistoryLogTitle(false, 0), 1002, "Bob"));
    EXPECT_FALSE(log.WriteWrapped("text", 0, 0));
}

} // namespace
