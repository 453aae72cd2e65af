// Binary streams: round trips, bounds, growth and file modes.
#include "StringUtil.h"
#include "TestFiles.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Checks the binary streams by writing known values, comparing the raw bytes and reading them
// back, first in memory and then through temporary files. Reads and writes share one position, so
// a test seeks back before it reads what it wrote. Bytes() copies the whole capacity, not just the
// part up to the position, so a full comparison with it holds only while the stream has no slack.
// Refusals go through ExpectThrowsCode1(), and many tests then check that the position did not
// move.
std::string Bytes(const ZCMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), size_t(s.GetCapacity()));
}

// Adds a failure without ending the test, so the lines after a call still run. An exception of
// another type is not caught here and ends the test body.
void ExpectThrowsCode1(const std::function<void()>& f)
{
    try {
        f();
        ADD_FAILURE() << "no ZCException";
    } catch (const ZCException& e) {
        EXPECT_EQ(e.GetCode(), 1u);
    }
}

} // namespace

TEST(MemoryStream, EachWidthRoundTripsLittleEndian)
{
    ZCMemoryStream s;
    s.WriteByte(0xAB);
    s.WriteChar('z');
    s.WriteShort(int16_t(-2));
    s.WriteInt(0x01020304);
    s.WriteLong(-5);
    s.WriteFloat(1.5f);
    s.WriteBlock("xyz", 3);
    EXPECT_EQ(s.GetCapacity(), s.GetPosition()) << "appends leave no slack";
    // Byte AB, 'z', -2 as FE FF, then 0x01020304 with its low byte first. The long, the float and
    // the block are checked only by reading them back.
    EXPECT_EQ(Bytes(s).substr(0, 8), std::string("\xAB"
                                                 "z"
                                                 "\xFE\xFF"
                                                 "\x04\x03\x02\x01",
                                                 8));

    ASSERT_EQ(s.Seek(0), 1);
    EXPECT_EQ(s.ReadByte(), 0xAB);
    EXPECT_EQ(char(s.ReadByte()), 'z');
    EXPECT_EQ(s.ReadShort(), -2);
    EXPECT_EQ(s.ReadInt(), 0x01020304);
    EXPECT_EQ(s.ReadLong(), -5);
    EXPECT_EQ(s.ReadFloat(), 1.5f);
    char block[3];
    s.ReadBlock(block, 3);
    EXPECT_EQ(std::string(block, 3), "xyz");
}

TEST(MemoryStream, StringLengthCountsTheNulAndZeroMeansNoString)
{
    ZCMemoryStream s;
    s.WriteString("");
    s.WriteString(nullptr);
    s.WriteString("hi");
    // "" is length 1 and its NUL, null is length 0 with nothing after it, "hi" is length 3 with
    // its NUL: 3 + 2 + 5 = 10 bytes. The count is passed because the zeros would otherwise end the
    // literal.
    EXPECT_EQ(Bytes(s), std::string("\x01\x00\x00"
                                    "\x00\x00"
                                    "\x03\x00hi\x00",
                                    10));

    s.Seek(0);
    // The caller owns the array and frees it with delete[]. Null comes back only for the stored
    // length 0, which keeps a null string apart from an empty one.
    std::unique_ptr<char[]> empty(s.ReadNewString());
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty.get(), "");
    EXPECT_EQ(s.ReadNewString(), nullptr);
    char buf[8];
    EXPECT_STREQ(s.ReadString(buf, sizeof buf), "hi");
}

TEST(MemoryStream, ShortReadThrowsAndKeepsThePosition)
{
    ZCMemoryStream s;
    s.WriteShort(3);
    s.WriteInt(7);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.GetCapacity(), 6);
    s.Seek(0);
    EXPECT_EQ(s.ReadShort(), 3);
    EXPECT_EQ(s.ReadInt(), 7);
    ExpectThrowsCode1([&] { s.ReadByte(); });
    EXPECT_EQ(s.GetPosition(), 6);
    s.Seek(4);
    // Two bytes are left at position 4 and an int needs four, so the read must fail without using
    // up those two.
    ExpectThrowsCode1([&] { s.ReadInt(); });
    EXPECT_EQ(s.GetPosition(), 4);
}

// A string whose stored length runs past the data, or past the caller's
// buffer, is refused without touching memory beyond either.
TEST(MemoryStream, OversizedStringsAreRefused)
{
    // pastTheEnd marks lengths the data cannot satisfy: 16 with 3 bytes behind it, or half of the
    // two-byte length. ReadNewString() must refuse these too. In the other case all 6 bytes are
    // present and only the caller's 4-byte buffer is too small, so ReadNewString() is not expected
    // to fail.
    struct Case {
        const char* name;
        std::string bytes;
        int bufferSize;
        bool pastTheEnd;
    } cases[] = {
        {"length past the end",
         std::string("\x10\x00"
                     "abc",
                     5),
         64, true},
        {"length larger than the buffer",
         std::string("\x06\x00"
                     "abcde\x00",
                     8),
         4, false},
        {"only half a length", std::string("\x05", 1), 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZCMemoryStream s;
        s.WriteBlock(c.bytes.data(), int(c.bytes.size()));
        s.Seek(0);
        char buf[64];
        // The filler makes a stray write visible: copying "abcde" into the 4-byte buffer would put
        // 'd' or a NUL in its last place.
        memset(buf, '#', sizeof buf);
        ExpectThrowsCode1([&] { s.ReadString(buf, c.bufferSize); });
        // Back at the length, not behind it, so the ReadNewString() below meets the same string
        // again.
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(buf[c.bufferSize - 1], '#');
        if (c.pastTheEnd)
            ExpectThrowsCode1([&] { delete[] s.ReadNewString(); });
    }
}

TEST(MemoryStream, StoredStringWithoutNulIsTerminatedInsideItsLength)
{
    ZCMemoryStream s;
    // The literal is split after \x00 because a, b and c are hex digits and would be read as part
    // of the escape.
    s.WriteBlock("\x03\x00"
                 "abc"
                 "tail",
                 9);
    s.Seek(0);
    std::unique_ptr<char[]> text(s.ReadNewString());
    // The stored length 3 includes the place of the NUL, so the terminator replaces 'c'. The
    // position still moves by 2 + 3 = 5 and stops before "tail".
    EXPECT_STREQ(text.get(), "ab");
    EXPECT_EQ(s.GetPosition(), 5);
}

TEST(MemoryStream, GrowWithoutSizeFollowsStepOrEighthOfPosition)
{
    // With no step the growth is an eighth of the position, but at least 4 and at most 1024: 10 /
    // 8 = 1 gives 4, 100 / 8 = 12 stays, 20000 / 8 = 2500 gives 1024. A step of 50 is used as it
    // is.
    struct Case {
        int step, position, growth;
    } cases[] = {{0, 10, 4}, {0, 100, 12}, {0, 20000, 1024}, {50, 10, 50}};
    for (const auto& c : cases) {
        ZCMemoryStream s(c.step);
        // Seek() refuses a position beyond the capacity, so the room has to be there first.
        s.Reserve(c.position);
        ASSERT_EQ(s.Seek(c.position), 1);
        int before = s.GetCapacity();
        s.Grow();
        EXPECT_EQ(s.GetCapacity() - before, c.growth) << "step " << c.step << " position " << c.position;
    }
}

TEST(MemoryStream, DiscardMovesTheRestToTheFront)
{
    ZCMemoryStream s;
    s.WriteBlock("0123456789", 10);
    // The result is the number of bytes left. Asking for more than the 10 held removes nothing; 4
    // leaves 6, and exactly 10 is allowed and leaves 0.
    EXPECT_EQ(s.Discard(12), 10);
    EXPECT_EQ(s.Discard(4), 6);
    EXPECT_EQ(Bytes(s).substr(0, 6), "456789");
    ZCMemoryStream t;
    t.WriteBlock("0123456789", 10);
    EXPECT_EQ(t.Discard(10), 0);
}

TEST(MemoryStream, SeekAndSkipPastTheCapacityChangeNothing)
{
    ZCMemoryStream s;
    s.WriteInt(1);
    EXPECT_EQ(s.Seek(5), 0);
    EXPECT_EQ(s.GetPosition(), 4);
    s.Seek(1);
    // From position 1, skipping 4 would reach 5, one past the capacity. Skipping 3 reaches 4, the
    // end itself, which is a valid position.
    EXPECT_EQ(s.Skip(4), 0);
    EXPECT_EQ(s.Skip(3), 1);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(s.Seek(-1), 0);
}

TEST(MemoryStream, InsertByteAndPeekByte)
{
    ZCMemoryStream s;
    s.WriteBlock("bc", 2);
    // The byte goes in at the front and the position moves along with the data, from 2 to 3.
    // PeekByte() counts from the start of the stream and leaves the position alone.
    s.InsertByte('a');
    EXPECT_EQ(s.GetPosition(), 3);
    EXPECT_EQ(s.PeekByte(0), 'a');
    EXPECT_EQ(s.PeekByte(2), 'c');
    EXPECT_EQ(s.GetPosition(), 3);
    ExpectThrowsCode1([&] { s.PeekByte(s.GetCapacity()); });
}

TEST(MemoryStream, CloseEmptiesTheStream)
{
    ZCMemoryStream s;
    s.WriteInt(9);
    s.Close();
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    ExpectThrowsCode1([&] { s.ReadByte(); });
    // A closed memory stream can be written again and starts from nothing.
    s.WriteShort(2);
    EXPECT_EQ(s.GetCapacity(), 2);
}

TEST(FileStream, ModesWriteAppendReadAndUpdate)
{
    TempFile file("modes");
    {
        // Each stream lives in its own block so that its destructor has finished with the file
        // before the next one opens it.
        ZCFileStream s;
        s.Open(file.Path(), ZC_MODE_WRIT);
        s.WriteInt(1);
        s.WriteString("one");
    }
    {
        ZCFileStream s;
        s.Open(file.Path(), ZC_MODE_APPN);
        s.WriteShort(2);
    }
    {
        ZCFileStream s;
        s.Open(file.Path(), ZC_MODE_UPDT);
        s.WriteInt(5); // overwrites in place
    }
    // The int takes 4 bytes, the string 2 + 4 and the appended short 2, together 12. Update mode
    // replaced the first four and kept the rest.
    EXPECT_EQ(file.Read(), std::string("\x05\x00\x00\x00\x04\x00one\x00\x02\x00", 12));

    ZCFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    EXPECT_EQ(s.ReadInt(), 5);
    char buf[8];
    EXPECT_STREQ(s.ReadString(buf, sizeof buf), "one");
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.ReadShort(), 2);
    ExpectThrowsCode1([&] { s.ReadByte(); });
    EXPECT_TRUE(s.IsEof());
    // Seeking works after the end was hit, and offset 4 is where the length of "one" starts.
    EXPECT_EQ(s.Seek(4), 1);
    std::unique_ptr<char[]> again(s.ReadNewString());
    EXPECT_STREQ(again.get(), "one");
}

TEST(FileStream, MissingFilesFailToOpenByMode)
{
    TempFile file("missing");
    struct Case {
        uint32_t mode;
        bool opens;
    } cases[] = {
        {ZC_MODE_READ, false}, {ZC_MODE_UPDT, false}, {0x12345678, false}, {ZC_MODE_APPN, true}, {ZC_MODE_WRIT, true}};
    for (const auto& c : cases) {
        // The append and write modes create the file, so it is removed before each case. The
        // stream of the previous round is already destroyed by then.
        DeleteFileA(file.Path());
        ZCFileStream s;
        if (c.opens) {
            s.Open(file.Path(), c.mode);
            EXPECT_TRUE(s.IsOpen());
        } else {
            ExpectThrowsCode1([&] { s.Open(file.Path(), c.mode); });
            EXPECT_FALSE(s.IsOpen());
        }
    }
}

TEST(FileStream, TruncatedFileThrowsOnStringAndBlock)
{
    TempFile file("trunc");
    // Length 9 with only 3 bytes behind it; split so that "abc" does not join the hex escape.
    file.Write(std::string("\x09\x00"
                           "abc",
                           5));
    ZCFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    ExpectThrowsCode1([&] { delete[] s.ReadNewString(); });
    s.Seek(0);
    char small[4];
    ExpectThrowsCode1([&] { s.ReadString(small, sizeof small); });
    s.Seek(2);
    char block[8];
    ExpectThrowsCode1([&] { s.ReadBlock(block, 8); });
}

TEST(FileStream, ReadIntoAppendsWhatTheFileHolds)
{
    TempFile file("into");
    file.Write("abcdef");
    ZCFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    ZCMemoryStream m;
    m.WriteByte('>');
    // Bytes are added at the memory stream's position, behind the '>'. Unlike ReadBlock(), a short
    // file is no error: asking for 10 gives the 2 that are left, then 0.
    EXPECT_EQ(s.ReadInto(m, 4), 4);
    EXPECT_EQ(s.ReadInto(m, 10), 2);
    EXPECT_EQ(s.ReadInto(m, 10), 0);
    EXPECT_EQ(m.GetPosition(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetBuffer()), 7), ">abcdef");
}

TEST(StringUtil, CompareAndDuplicate)
{
    // A null pointer sorts behind a string, and two nulls are equal.
    EXPECT_GT(CompareStrings(nullptr, "a"), 0);
    EXPECT_LT(CompareStrings("a", nullptr), 0);
    EXPECT_EQ(CompareStrings(nullptr, nullptr), 0);
    // 0xE9 is 233 as an unsigned byte and so above 'a' (97); as a signed char it would be -23 and
    // sort first.
    EXPECT_LT(CompareStrings("a", "\xE9"), 0) << "bytes compare unsigned";
    EXPECT_LT(CompareStrings("ab", "abc"), 0);
    EXPECT_EQ(CompareStrings("abc", "abc"), 0);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    std::unique_ptr<char[]> copy(DuplicateString("x y"));
    EXPECT_STREQ(copy.get(), "x y");
}
