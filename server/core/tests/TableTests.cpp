// The on-line user table and the address table with its 30-second expiry.
#include "BCAddressTable.h"
#include "BCResendQueue.h"
#include "BCUserTable.h"
#include "ServerTestSupport.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The address goes into s_addr as given, so callers pass it already in network order, while the
// port is in host order and htons turns it. On a little-endian machine 0x0100007F is stored as the
// bytes 7F 00 00 01, which is 127.0.0.1.
sockaddr_in Address(uint32_t ip, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ip;
    return a;
}

} // namespace

TEST(UserTable, BucketsByUinAndEntriesAreMadeOnce)
{
    BCUserTable table;
    ASSERT_EQ(table.Init(BC_USER_BUCKETS), 1);
    // The three results fit a remainder by 1024: 1024 and 2048 leave 0, and 4294967295 is 4194303
    // * 1024 + 1023, the last bucket.
    EXPECT_EQ(table.GetBucket(1024), 0u);
    EXPECT_EQ(table.GetBucket(2048), 0u);
    EXPECT_EQ(table.GetBucket(4294967295u), 1023u);

    EXPECT_EQ(table.Find(1024), nullptr);
    EXPECT_EQ(table.GetCount(), 0u);
    BCOnlineUser* a = table.FindOrCreate(1024);
    // 2048 shares bucket 0 with 1024, so the checks below also cover a chain of two: the older
    // entry stays at the head and the newer one follows it.
    BCOnlineUser* b = table.FindOrCreate(2048);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, uint32_t(BC_USER_IDLE));
    EXPECT_EQ(a->session, nullptr);
    EXPECT_EQ(table.FindOrCreate(1024), a);
    EXPECT_EQ(table.Find(2048), b);
    EXPECT_EQ(table.GetBucketHead(0), a);
    EXPECT_EQ(BCUserTable::Next(a), b);
    EXPECT_EQ(table.GetCount(), 2u);
}

class AddressTable : public ::testing::Test {
protected:
    ScopedClock m_clock;
    // Declared before the table, which is built on a reference to it. Members are destroyed in
    // reverse order, so the queue outlives the table.
    BCResendQueue m_resends;
    BCAddressTable m_table{m_resends};
};

TEST_F(AddressTable, OneEntryPerAddressAndPort)
{
    sockaddr_in a = Address(0x0100007F, 5000), b = Address(0x0100007F, 5001);
    // A second argument of 0 only looks an address up, and 1 also makes a missing entry.
    EXPECT_EQ(m_table.FindOrCreate(a, 0), nullptr);
    BCOnlineUser* ea = m_table.FindOrCreate(a, 1);
    BCOnlineUser* eb = m_table.FindOrCreate(b, 1);
    ASSERT_NE(ea, nullptr);
    EXPECT_NE(ea, eb);
    EXPECT_EQ(ea->uin, 0u);
    EXPECT_EQ(m_table.FindOrCreate(a, 1), ea);
    EXPECT_EQ(m_table.GetCount(), 2);
}

TEST_F(AddressTable, IdleEntriesAtTheHeadGoAndAReturningClientRevives)
{
    sockaddr_in old = Address(0x0100007F, 6000), fresh = Address(0x0100007F, 6001), other = Address(0x0100007F, 6002);
    m_table.FindOrCreate(old, 1);
    m_clock.clock.Advance(31);
    // Its own lookup revives an idle entry.
    BCOnlineUser* revived = m_table.FindOrCreate(old, 0);
    ASSERT_NE(revived, nullptr);

    // Both entries were last used at 31 s, old by its lookup and fresh by being made, so the next
    // 31 s put both past the expiry.
    m_table.FindOrCreate(fresh, 1);
    m_clock.clock.Advance(31);
    // Both idle now: the lookup of another address removes them.
    EXPECT_EQ(m_table.FindOrCreate(other, 0), nullptr);
    EXPECT_EQ(m_table.GetCount(), 0);
}

TEST_F(AddressTable, RemovalsStopAtTheFirstEntryInUse)
{
    sockaddr_in a = Address(0x0100007F, 7000), b = Address(0x0100007F, 7001), c = Address(0x0100007F, 7002);
    m_table.FindOrCreate(a, 1);
    m_clock.clock.Advance(10);
    m_table.FindOrCreate(b, 1);
    m_clock.clock.Advance(10);
    m_table.FindOrCreate(c, 1);
    m_clock.clock.Advance(15); // a 35 s idle, b 25 s, c 15 s
    // A lookup of a itself would revive it, so an address that is not in the table sets off the
    // removals. Only a is past 30 s.
    m_table.FindOrCreate(Address(0x0100007F, 7003), 0);
    EXPECT_EQ(m_table.GetCount(), 2);
    EXPECT_EQ(m_table.FindOrCreate(a, 0), nullptr);
    EXPECT_NE(m_table.FindOrCreate(b, 0), nullptr);
}

TEST_F(AddressTable, RemovingAnEntryDropsItsQueuedPackets)
{
    BCOnlineUser* e = m_table.FindOrCreate(Address(0x0100007F, 8000), 1);
    // Two packets more than the window holds: the count checked below shows that the queue does
    // not grow past the window for one user.
    for (int i = 0; i < BC_WINDOW_SIZE + 2; ++i) {
        BCServerPacket* p = AllocPacket();
        p->AttachToUser(e);
        m_resends.AddToUserWindow(e->session, p);
    }
    EXPECT_EQ(m_resends.GetCount(), BC_WINDOW_SIZE);
    m_table.Remove(e);
    EXPECT_EQ(m_resends.GetCount(), 0);
    EXPECT_EQ(m_table.GetCount(), 0);
}

TEST_F(AddressTable, ManyAddressesAreEachFoundAndForgottenWhenIdle)
{
    // A flood of forged sources: each lookup finds its own entry, and the
    // idle ones go from the head as before.
    const int count = 5000;
    std::vector<BCOnlineUser*> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(m_table.FindOrCreate(Address(0x0A000000u + uint32_t(i), uint16_t(4000 + i % 7)), 1));
    m_clock.clock.Advance(20);
    sockaddr_in kept = Address(0x0A000000u + 17, 4000 + 17 % 7);
    // Steps of 97 from 4999 down to 52 revive 52 entries. Entry 17 is not among them and is looked
    // up separately.
    for (int i = count - 1; i >= 0; i -= 97)
        EXPECT_EQ(m_table.FindOrCreate(Address(0x0A000000u + uint32_t(i), uint16_t(4000 + i % 7)), 0), entries[i]);
    EXPECT_EQ(m_table.FindOrCreate(kept, 0), entries[17]);
    EXPECT_EQ(m_table.FindOrCreate(Address(0x0A000000u + 1, 4002), 0), nullptr) << "another port";
    m_clock.clock.Advance(11);
    // Only the entries looked up 11 s ago are left; a forgotten address
    // makes a new entry.
    EXPECT_EQ(m_table.FindOrCreate(kept, 0), entries[17]);
    // The other entries are now 31 s idle and gone, leaving 1 + 5096 / 97 = 53. Since removals
    // stop at the first entry in use, this needs a lookup to move its entry behind the idle ones.
    EXPECT_EQ(m_table.GetCount(), 1 + (count + 96) / 97);
    BCOnlineUser* again = m_table.FindOrCreate(Address(0x0A000000u + 2, 4002), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_table.FindOrCreate(Address(0x0A000000u + 2, 4002), 0), again);
    m_table.Remove(again);
    EXPECT_EQ(m_table.FindOrCreate(Address(0x0A000000u + 2, 4002), 0), nullptr);
}
