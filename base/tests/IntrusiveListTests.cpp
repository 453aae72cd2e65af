// The intrusive list: order after each way of linking, unlinking from any
// place, entries in two lists at once, and range-for.
#include "BCIntrusiveList.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Two link members let one object sit in two lists at once, since each list type uses one of them.
// The lists hold pointers to these objects and copy nothing.
struct Item {
    explicit Item(char n) : name(n) {}
    char name;
    BCListLink m_link;
    BCListLink m_other;
};

using List = BCIntrusiveList<Item>;

// The names front to back, checked against the walk back to front.
std::string Order(const List& list)
{
    // Inserting at the front undoes the reversed walk: for abc the second loop builds c, bc, abc.
    // A wrong back link therefore shows as a mismatch even when the forward walk looks right. The
    // stored count is compared too, so each call checks three views of the same list.
    std::string forward, backward;
    for (Item* item : list)
        forward += item->name;
    for (Item* item = list.Back(); item; item = List::Prev(item))
        backward.insert(backward.begin(), item->name);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(int(forward.size()), list.GetCount());
    return forward;
}

TEST(IntrusiveList, LinkingKeepsOrder)
{
    // Entries are declared before the list, so the list is destroyed first, while the entries it
    // still links exist.
    Item a('a'), b('b'), c('c'), d('d'), e('e');
    List list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Order(list), "");
    // The calls are out of order on purpose: b, ab, abd, abcd, abcde. The last one inserts after
    // the current back, so the back must move to e.
    list.PushBack(&b);
    list.PushFront(&a);
    list.PushBack(&d);
    list.InsertBefore(&d, &c);
    list.InsertAfter(&d, &e);
    EXPECT_EQ(Order(list), "abcde");
    EXPECT_EQ(list.Front(), &a);
    EXPECT_EQ(list.Back(), &e);
    EXPECT_FALSE(list.IsEmpty());
}

TEST(IntrusiveList, NullPositionsMeanTheEnds)
{
    Item a('a'), b('b'), c('c');
    List list;
    list.InsertBefore(nullptr, &b); // at the back
    list.InsertAfter(nullptr, &a);  // at the front
    list.InsertBefore(nullptr, &c);
    EXPECT_EQ(Order(list), "abc");
}

TEST(IntrusiveList, RemovingFromEveryPlace)
{
    // which entry goes, and what is left
    struct Case {
        int index;
        const char* left;
    };
    // Index 0 takes the front, 1 an inner entry and 3 the back, which each need different
    // neighbours or ends mended.
    const Case cases[] = {{0, "bcd"}, {1, "acd"}, {3, "abc"}};
    for (const Case& test : cases) {
        // Fresh entries each round, because the round ends with the removed entry linked in again.
        Item items[] = {Item('a'), Item('b'), Item('c'), Item('d')};
        List list;
        for (Item& item : items)
            list.PushBack(&item);
        list.Remove(&items[test.index]);
        EXPECT_EQ(Order(list), test.left) << test.index;
        EXPECT_FALSE(List::IsLinked(&items[test.index]));
        list.Remove(&items[test.index]); // a second time does nothing
        EXPECT_EQ(Order(list), test.left) << test.index;
        // the removed entry can be linked again
        list.PushFront(&items[test.index]);
        EXPECT_EQ(list.Front(), &items[test.index]);
    }
}

TEST(IntrusiveList, SingleEntryAndPopFront)
{
    Item a('a'), b('b');
    List list;
    list.PushBack(&a);
    // Removing the only entry has to reset both ends.
    list.Remove(&a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Front(), nullptr);
    EXPECT_EQ(list.Back(), nullptr);
    list.PushBack(&a);
    list.PushBack(&b);
    EXPECT_EQ(list.PopFront(), &a);
    EXPECT_EQ(list.PopFront(), &b);
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(IntrusiveList, EntryInTwoListsThroughTwoLinks)
{
    Item a('a'), b('b'), c('c');
    List first;
    // Naming m_other gives a list type of its own, whose Next and Remove follow that link and
    // leave m_link alone.
    BCIntrusiveList<Item, &Item::m_other> second;
    first.PushBack(&a);
    first.PushBack(&b);
    first.PushBack(&c);
    second.PushBack(&c);
    second.PushBack(&a);
    // Only the first list lets go of a. The second must still run from c to a.
    first.Remove(&a);
    EXPECT_EQ(Order(first), "bc");
    EXPECT_EQ(second.Front(), &c);
    EXPECT_EQ(decltype(second)::Next(&c), &a);
    EXPECT_EQ(second.GetCount(), 2);
}

TEST(IntrusiveList, RemovingAnEntryOfAnotherListChangesNeither)
{
    Item a('a'), b('b'), c('c');
    List first, second;
    first.PushBack(&a);
    first.PushBack(&b);
    second.PushBack(&c);
    // Here a is linked, but in the other list of the same type, so being linked is not enough for
    // Remove to act.
    second.Remove(&a);
    first.Remove(&c);
    EXPECT_EQ(Order(first), "ab");
    EXPECT_EQ(Order(second), "c");
    EXPECT_TRUE(first.Contains(&a));
    EXPECT_FALSE(second.Contains(&a));
}

TEST(IntrusiveList, ClearAndDestructionUnlinkEntries)
{
    Item a('a'), b('b');
    {
        List list;
        list.PushBack(&a);
        list.PushBack(&b);
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(List::IsLinked(&a));
        // Linked again so that the destructor has an entry to release when the scope ends.
        list.PushBack(&a);
    }
    EXPECT_FALSE(List::IsLinked(&a));
    List again;
    again.PushBack(&b);
    again.PushBack(&a);
    EXPECT_EQ(Order(again), "ba");
}

} // namespace

TEST(IntrusiveList, RotatingMovesTheEntriesBeforeBehindTheBack)
{
    // which entry becomes the front, and the order then
    struct Case {
        char front;
        const char* order;
    } cases[] = {{'a', "abcd"}, {'b', "bcda"}, {'c', "cdab"}, {'d', "dabc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        Item items[] = {Item('a'), Item('b'), Item('c'), Item('d')};
        List list;
        for (Item& item : items)
            list.PushBack(&item);
        // For 'c' the index is 2: a and b go behind d in their old order, giving cdab.
        list.RotateToFront(&items[c.front - 'a']);
        EXPECT_EQ(Order(list), c.order);
        Item stranger('x');
        List other;
        other.PushBack(&stranger);
        list.RotateToFront(&stranger); // not in this list
        EXPECT_EQ(Order(list), c.order);
        EXPECT_EQ(Order(other), "x");
    }
}
