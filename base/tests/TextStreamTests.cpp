// Text file stream: decimal values with one blank, lines and keywords.
#include "TestFiles.h"
#include "ZCException.h"
#include "ZCTextFileStream.h"
#include <gtest/gtest.h>
#include <memory>

// Checks the text stream by comparing the exact characters of a temporary file and by reading
// prepared files by word, line or keyword. Numbers are followed by a blank, while a char or string
// is not, so neighbours without a separator read back as one word. A null string is stored as a
// caret, which ReadLine() turns back into null. For that reason the end of the file is reported by
// an exception there and not by null.
TEST(TextStream, ValuesAreWrittenWithOneBlankAndReadBack)
{
    TempFile file("text_values");
    {
        ZCTextFileStream s;
        s.Open(file.Path(), ZC_MODE_WRIT);
        s.WriteInt(-12);
        s.WriteShort(int16_t(-3));
        s.WriteByte(200);
        s.WriteChar('x');
        s.WriteString("word");
        s.WriteString(nullptr);
        s.NewLine();
        s.WriteStrings(2, "a", "b");
    }
    EXPECT_EQ(file.Read(), "-12 -3 200 xword^ \r\nab");

    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    EXPECT_EQ(s.ReadInt(), -12);
    EXPECT_EQ(s.ReadShort(), -3);
    EXPECT_EQ(s.ReadByte(), 200);
    char word[16];
    EXPECT_STREQ(s.ReadString(word, sizeof word), "xword^");
    std::unique_ptr<char[]> next(s.ReadNewString());
    EXPECT_STREQ(next.get(), "ab");
    EXPECT_THROW(s.ReadInt(), ZCException);
}

TEST(TextStream, ReadLineGivesOneStringValueALine)
{
    TempFile file("text_lines");
    file.Write("   word  \r\n\r\n^\r\n  ^  \r\nlast");
    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    std::unique_ptr<char[]> a(s.ReadLine());
    EXPECT_STREQ(a.get(), "word");
    std::unique_ptr<char[]> b(s.ReadLine());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b.get(), "") << "an empty line is an empty string";
    // A caret alone on its line means null, with or without blanks around it. The blanks around
    // "word" are dropped in the same way.
    EXPECT_EQ(s.ReadLine(), nullptr);
    EXPECT_EQ(s.ReadLine(), nullptr);
    std::unique_ptr<char[]> c(s.ReadLine());
    EXPECT_STREQ(c.get(), "last");
    EXPECT_THROW(s.ReadLine(), ZCException);
}

TEST(TextStream, StringWrittenThenNewLineReadsBackIncludingNull)
{
    TempFile file("text_roundtrip");
    {
        ZCTextFileStream s;
        s.Open(file.Path(), ZC_MODE_WRIT);
        // The cast gives all three elements one type; a bare nullptr would keep the list's type
        // from being deduced.
        for (const char* v : {"first", static_cast<const char*>(nullptr), "x y"}) {
            s.WriteString(v);
            s.NewLine();
        }
    }
    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    std::unique_ptr<char[]> a(s.ReadLine());
    EXPECT_STREQ(a.get(), "first");
    EXPECT_EQ(s.ReadLine(), nullptr);
    std::unique_ptr<char[]> c(s.ReadLine());
    // The inner blank survives because a whole line is read, not a word.
    EXPECT_STREQ(c.get(), "x y");
}

TEST(TextStream, LongWordsAndLinesAreCutNotOverrun)
{
    TempFile file("text_long");
    std::string longWord(400, 'w');
    file.Write(longWord + "\n" + longWord + "\n");
    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    std::unique_ptr<char[]> line(s.ReadLine());
    // The line of 400 is cut to what the buffer holds besides the NUL.
    EXPECT_EQ(std::string(line.get()), std::string(ZC_TEXT_BUFFER - 1, 'w'));
    char small[8];
    // Seven characters and the NUL fill the 8 bytes. Both lines hold only 'w', so this does not
    // tell whether reading goes on in the cut line or in the next.
    EXPECT_STREQ(s.ReadString(small, sizeof small), "wwwwwww");
}

TEST(TextStream, ReadKeywordSkipsOtherWordsAndEndsAtEof)
{
    TempFile file("text_keywords");
    file.Write("x y b\n");
    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    // The result is the keyword's index in the list, 1 for "b", after "x" and "y" were passed
    // over. With none left the result is -1, not an exception.
    EXPECT_EQ(s.ReadKeyword(2, "a", "b"), 1);
    EXPECT_EQ(s.ReadKeyword(2, "a", "b"), -1);
}

TEST(TextStream, ReadLineIntoKeepsTheLineEnd)
{
    TempFile file("text_into");
    file.Write("ab\r\ncdefgh\r\n");
    ZCTextFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    char buf[5];
    ASSERT_EQ(s.ReadLineInto(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "ab\n");
    ASSERT_EQ(s.ReadLineInto(buf, sizeof buf), 1);
    // The buffer takes 4 characters and the NUL, so "cdefgh" comes in two pieces. A piece without
    // "\n" means the line goes on; CR LF arrives as a single "\n".
    EXPECT_STREQ(buf, "cdef");
    ASSERT_EQ(s.ReadLineInto(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "gh\n");
    EXPECT_EQ(s.ReadLineInto(buf, sizeof buf), 0);
}

TEST(TextStream, OpenModes)
{
    TempFile file("text_modes");
    ZCTextFileStream s;
    // Reading needs an existing file. The failed open leaves the stream usable for the next one.
    EXPECT_THROW(s.Open(file.Path(), ZC_MODE_READ), ZCException);
    s.Open(file.Path(), ZC_MODE_APPN);
    s.WriteInt(1);
    s.Close();
    s.Open(file.Path(), ZC_MODE_UPDT); // any other code appends
    s.WriteInt(2);
    s.Close();
    // The second open kept the first value, so both numbers are there, each with its blank.
    EXPECT_EQ(file.Read(), "1 2 ");
}
