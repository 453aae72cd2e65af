// The transfer dialogs' texts, exactly as the user sees them.
#include "TransferTexts.h"
#include <gtest/gtest.h>
#include <windows.h>

// Compares the formatters' results with fixed strings, so a changed space, plural or rounding
// fails here. The first two tests pass plain numbers and names and need neither a window nor a
// transfer. The third sets PATHEXT for the process before asking which paths count as runnable, so
// the machine's own setting does not decide the result.
TEST(TransferTexts, BytesTimesAndRates)
{
    // The rows sit on both sides of the unit limits. K is cut, not rounded: 2047 / 1024 is almost
    // 2 but gives 1K, and 1048575 still gives 1023K. From 1048576 on, two decimals are shown.
    struct {
        uint64_t count;
        const char* text;
    } bytes[] = {{0, "0 Bytes"},     {1023, "1023 Bytes"},   {1024, "1K"},       {1048575, "1023K"},
                 {1048576, "1.00M"}, {104857600, "100.00M"}, {1572864, "1.50M"}, {2047, "1K"}};
    for (auto& b : bytes)
        EXPECT_EQ(TransferByteText(b.count), b.text) << b.count;
    EXPECT_EQ(TransferDoneOfText(512, 2048), "512 Bytes of 2K");
    EXPECT_EQ(TransferDoneOfText(0, 3145728), "0 Bytes of 3.00M");
    EXPECT_EQ(TransferTimeText(0), "00:00:00");
    EXPECT_EQ(TransferTimeText(3725), "01:02:05");
    EXPECT_EQ(TransferRateText(1024), "1024 B/Sec");
    // A rate of 1024 stays in B/Sec, though a count of 1024 already reads 1K; here 1536 / 1024 =
    // 1.5.
    EXPECT_EQ(TransferRateText(1536), "1.5 K/Sec");
    EXPECT_EQ(TransferRemainingText(10000, 0, 0), "") << "no time left shown before a rate";
    // 100000 - 40000 = 60000 bytes left at 1000 a second make 60 seconds.
    EXPECT_EQ(TransferRemainingText(100000, 40000, 1000), "00:01:00");
    EXPECT_EQ(TransferNumberText(0, 5), " 0/5 ");
    EXPECT_EQ(TransferNumberText(3, 5), " 3/5 ");
}

TEST(TransferTexts, CaptionsAndSummaries)
{
    EXPECT_EQ(TransferCaption(true, 42, true, "Bob"), "42% Rcvd from Bob");
    EXPECT_EQ(TransferCaption(true, 7, false, "Bob"), "7% Sent to Bob");
    EXPECT_EQ(TransferCaption(false, 42, true, "Bob"), "Kiv - Receiving files from Bob");
    EXPECT_EQ(TransferCaption(false, 42, false, "Bob"), "Kiv - Sending files to Bob");
    EXPECT_EQ(TransferEstablishingCaption("Bob"), "Establishing Cargoway Session To Bob");

    // Files are entries minus directories, and skipped files are those minus done: 6 - 2 = 4
    // files, 4 - 3 = 1 skipped.
    struct {
        uint32_t entries, directories, done;
        const char* single;
        const char* text;
    } summaries[] = {
        {1, 0, 1, "C:\\in\\report.doc", "report.doc"},
        {1, 0, 0, "C:\\in\\report.doc", "report.doc ( 1 File skipped )"},
        {2, 0, 1, nullptr, "2 files ( 1 Files skipped )"},
        {2, 0, 2, nullptr, "2 files"},
        {4, 1, 3, nullptr, "1 directory, 3 files"},
        {6, 2, 3, nullptr, "2 directories, 4 files ( 1 Files skipped )"},
    };
    for (auto& s : summaries)
        EXPECT_EQ(TransferDoneSummary(s.entries, s.directories, s.done, s.single), s.text);

    EXPECT_EQ(TransferFileDetails(1234, 0), "1234 Bytes . Modified on  Unknown ");
    std::string dated = TransferFileDetails(10, 86400 * 365);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dated.rfind("10 Bytes . Modified on ", 0), 0u);
    EXPECT_NE(dated.find("1971"), std::string::npos);
    EXPECT_EQ(dated.find('\n'), std::string::npos);
    EXPECT_EQ(TransferIncomingName("C:\\in\\sub\\a.txt"), "a.txt From Other Computer");
}

TEST(TransferTexts, FilesThatRunCodeAreKnown)
{
    SetEnvironmentVariableA("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSF;.MSC;.PY");
    // Types such as .scr, .lnk and .reg are missing from the PATHEXT set above and must still be
    // known. Case does not matter, and only the last extension counts: a.exe.txt is a text file.
    struct {
        const char* path;
        bool runs;
    } cases[] = {{"C:\\in\\setup.EXE", true}, {"C:\\in\\s.scr", true},     {"C:\\in\\x.lnk", true},
                 {"C:\\in\\x.url", true},     {"C:\\in\\page.hta", true},  {"C:\\in\\a.js", true},
                 {"C:\\in\\p.msi", true},     {"C:\\in\\k.reg", true},     {"C:\\in\\tool.py", true},
                 {"C:\\in\\snap.msc", true},  {"C:\\in\\a.txt", false},    {"C:\\in\\photo.jpg", false},
                 {"C:\\in\\noext", false},    {"C:\\in\\a.exe.txt", false}};
    for (auto& c : cases)
        EXPECT_EQ(IsRunnableFileType(c.path), c.runs) << c.path;
}
