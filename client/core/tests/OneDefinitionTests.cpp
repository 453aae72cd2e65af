// One program linking the base library, the client core and the record
// files: each side's same-named classes keep their own bodies, and what the
// server's side writes the client's side reads.
#include "BCDateTime.h"
#include "BCDepartmentList.h"
#include "BCRecordDatabase.h"
#include "DateTime.h"
#include "Departments.h"
#include "RecordTestSupport.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Written(ZCMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetCapacity()));
}

TEST(OneDefinition, SameNamedClassesWriteTheirOwnFormat)
{
    // each side's date, written through its own serialisable base
    kivbase::BCDateTime base(0x01020304);
    kivclient::BCDateTime client(0x01020304);
    ZCMemoryStream baseStream, clientStream;
    base.Serialize(baseStream, ZC_MODE_WRIT);
    client.Serialize(clientStream, ZC_MODE_WRIT);
    EXPECT_EQ(Written(baseStream), std::string("\x01\x00\x04\x03\x02\x01", 6));
    EXPECT_EQ(Written(clientStream), std::string("\x7a\x00\x04\x03\x02\x01", 6));

    // through the base class pointer each still takes its own path
    kivbase::BCSerializable* asBase = &base;
    kivclient::BCSerializable* asClient = &client;
    ZCMemoryStream again;
    asBase->Serialize(again, ZC_MODE_WRIT);
    asClient->Serialize(again, ZC_MODE_WRIT);
    EXPECT_EQ(Written(again), Written(baseStream) + Written(clientStream));
}

TEST(OneDefinition, BothSidesObjectsShareOneRecordFile)
{
    ScratchDir dir("onedef");
    std::string name = dir / "both";
    {
        BCRecordDatabase db;
        db.Setup(name.c_str(), 10, 0, 5);
        ASSERT_EQ(db.Open(), 1);
        kivbase::BCDateTime base(111);
        kivclient::BCDateTime client(222);
        ASSERT_NE(db.StoreObject(0, 1, &base), nullptr);
        ASSERT_NE(db.StoreObject(0, 2, &client), nullptr);
    }
    BCRecordDatabase db;
    db.Setup(name.c_str(), 10, 0, 5);
    ASSERT_EQ(db.Open(), 1);
    kivbase::BCDateTime base(0);
    kivclient::BCDateTime client(0);
    ASSERT_EQ(db.BeginRead(), 1);
    EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(1), &base));
    EXPECT_TRUE(db.ReadObject(db.GetIndex().FirstOfKey(2), &client));
    db.EndRead();
    EXPECT_EQ(base.GetTime(), 111u);
    EXPECT_EQ(base.GetVersion(), 1);
    EXPECT_EQ(client.GetTime(), 222);
    EXPECT_EQ(client.GetVersion(), CLIENT_RECORD_VERSION);
}

TEST(OneDefinition, DepartmentsTheServerWritesTheClientReads)
{
    kivbase::BCDepartmentList server;
    server.SetListVersion(7);
    server.Add(10, "Sales");
    server.Add(20, "Research");
    ZCMemoryStream packet;
    server.Serialize(packet, ZC_MODE_WRIT);

    // the client takes the version word and the list version before the list
    packet.Seek(0);
    EXPECT_EQ(packet.ReadShort(), 1);
    EXPECT_EQ(packet.ReadInt(), 7);
    kivclient::BCDepartmentList client;
    client.ReadFromPacket(packet);
    ASSERT_EQ(client.GetCount(), 2);
    EXPECT_STREQ(client.GetName(10), "Sales");
    EXPECT_STREQ(client.GetName(20), "Research");
    EXPECT_STREQ(client.GetName(30), "Not Entered");
}

} // namespace
