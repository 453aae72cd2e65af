// Serialisable base and BCDateTime through memory and file streams.
#include "BCDateTime.h"
#include "TestFiles.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>

using kivbase::BCDateTime;
using kivbase::BCSerializable;

TEST(Serializable, WritesVersionOneAndKeepsTheVersionItReads)
{
    ZCMemoryStream s;
    // A version of 122 comes first and the object's own 1 is written behind it, two bytes each.
    // Reading twice from the start must give 122, then 1.
    s.WriteShort(122);
    BCSerializable object;
    object.Serialize(s, ZC_MODE_WRIT);
    EXPECT_EQ(s.GetCapacity(), 4);
    s.Seek(0);
    object.Serialize(s, ZC_MODE_READ);
    EXPECT_EQ(object.GetVersion(), 122);
    object.Serialize(s, ZC_MODE_READ);
    EXPECT_EQ(object.GetVersion(), 1);
}

TEST(DateTime, IsNowWhenMadeAndRoundTripsThroughAFile)
{
    uint32_t before = uint32_t(time(nullptr));
    BCDateTime now;
    EXPECT_GE(now.GetTime(), before);
    // Allows for the clock moving on between the two calls.
    EXPECT_LE(now.GetTime(), before + 2);

    TempFile file("datetime");
    BCDateTime stored(0x7FFFFFF0u);
    {
        // The inner scope closes the stream before the file is read.
        ZCFileStream s;
        s.Open(file.Path(), ZC_MODE_WRIT);
        stored.Serialize(s, ZC_MODE_WRIT);
    }
    // Version 1 as two bytes, then the seconds, low byte first. The size is explicit because the
    // literal contains a NUL.
    EXPECT_EQ(file.Read(), std::string("\x01\x00\xF0\xFF\xFF\x7F", 6));
    ZCFileStream s;
    s.Open(file.Path(), ZC_MODE_READ);
    BCDateTime back(0);
    back.Serialize(s, ZC_MODE_READ);
    EXPECT_EQ(back, stored);
    EXPECT_EQ(back.GetVersion(), 1);
    // All six bytes are used up, so another read must throw.
    EXPECT_THROW(back.Serialize(s, ZC_MODE_READ), ZCException);
}

TEST(DateTime, UnsignedSecondsPastTheSignedRangeStay)
{
    ZCMemoryStream s;
    // Above 0x7FFFFFFF, so a signed step on the way would turn it negative.
    BCDateTime late(0xF0000000u);
    late.Serialize(s, ZC_MODE_WRIT);
    s.Seek(0);
    BCDateTime back(0);
    back.Serialize(s, ZC_MODE_READ);
    EXPECT_EQ(back.GetTime(), 0xF0000000u);
    EXPECT_EQ(back.ToTimeT(), time_t(0xF0000000u));
}
