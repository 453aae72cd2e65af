// The pointer array's growth and the open-window registry with real
// windows: which operations tell a window to close and which forget it.
#include "BCWindowList.h"
#include "TestWindows.h"
#include "BCClock.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks how a pointer array grows and what a window registry does to four real windows, rebuilt
// for each test. A test adds windows under a key and subkey, runs an operation, and compares the
// entries left with the messages each TestWindow recorded in m_received. Closing shows up there as
// B_MSG_CLOSE_WINDOW, while forgetting removes the entry and leaves no trace. ClosedWindows serves
// the message queue first, so anything about the state before delivery has to be checked earlier.
std::vector<UINT> Closes(const TestWindow& w)
{
    std::vector<UINT> closes;
    for (UINT m : w.m_received)
        if (m == B_MSG_CLOSE_WINDOW)
            closes.push_back(m);
    return closes;
}

class WindowRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& w : m_windows)
            w = std::make_unique<TestWindow>();
    }
    void TearDown() override
    {
        // Forgetting sends no close, and it empties the list before the windows it points to are
        // destroyed.
        m_list.ForgetAll();
        PumpMessages();
        // One test freezes the clock; without this the frozen time would carry over to the tests
        // after it.
        BCClock::Release();
    }
    // Dispatches the queue and says which windows were told to close.
    std::vector<int> ClosedWindows()
    {
        PumpMessages();
        std::vector<int> closed;
        for (int i = 0; i < 4; ++i)
            if (!Closes(*m_windows[size_t(i)]).empty())
                closed.push_back(i);
        return closed;
    }
    TestWindow* W(int i) { return m_windows[size_t(i)].get(); }

    std::unique_ptr<TestWindow> m_windows[4];
    BCWindowList m_list;
};

using Ints = std::vector<int>;

// The array stores bare pointers, so DeleteAllObjects must be told this type to run the
// destructor. The counter belongs to the test and has to outlive the object.
struct Counted {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    virtual ~Counted() { ++*m_deaths; }
    int* m_deaths;
};

} // namespace

TEST(PtrArray, GrowsByTheStepOrAnEighthBetweenFourAnd1024)
{
    BCPtrArray array;
    EXPECT_EQ(array.GetCapacity(), 0);
    // Only a full array grows, by an eighth of its size but at least 4: the 5th add goes from 4 to
    // 8, the 33rd adds 32 / 8 = 4 to give 36, and the 41st adds 40 / 8 = 5 to give 45.
    struct Step {
        int adds;     // total after this step
        int capacity; // expected
    } steps[] = {{1, 4}, {4, 4}, {5, 8}, {32, 32}, {33, 36}, {40, 40}, {41, 45}};
    int count = 0;
    for (const auto& s : steps) {
        while (count < s.adds)
            EXPECT_EQ(array.Add(&count), count++);
        EXPECT_EQ(array.GetCapacity(), s.capacity) << "after " << s.adds;
    }
    BCPtrArray big;
    // SetSize reserves room without raising the count, so 10000 adds fit. The next one would add
    // 10000 / 8 = 1250, which is cut to 1024.
    big.SetSize(10000);
    for (int i = 0; i < 10001; ++i)
        big.Add(nullptr);
    EXPECT_EQ(big.GetCapacity(), 10000 + 1024);

    // A step given to the constructor replaces the eighth: capacity 7 is full at the 8th add and
    // becomes 14.
    BCPtrArray stepped(7);
    for (int i = 0; i < 8; ++i)
        stepped.Add(nullptr);
    EXPECT_EQ(stepped.GetCapacity(), 14);
}

TEST(PtrArray, InsertsRemovesAndDeletesItsObjects)
{
    int a = 1, b = 2, c = 3;
    BCPtrArray array;
    array.Add(&a);
    array.Add(&c);
    array.InsertAt(1, &b);
    EXPECT_EQ(array.GetAt(0), &a);
    EXPECT_EQ(array.GetAt(1), &b);
    EXPECT_EQ(array.GetAt(2), &c);
    EXPECT_EQ(array.RemoveAt(0), &a);
    EXPECT_EQ(array.GetAt(0), &b);
    EXPECT_EQ(array.RemoveAt(5), nullptr);
    EXPECT_EQ(array.GetCount(), 2);
    // These pointers refer to locals, so RemoveAll may free its own storage but not the objects.
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);

    int deaths = 0;
    BCPtrArray owned;
    for (int i = 0; i < 3; ++i)
        owned.Add(new Counted(&deaths));
    owned.DeleteAllObjects<Counted>();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(owned.GetCount(), 0);
    EXPECT_EQ(owned.GetCapacity(), 4) << "the storage is kept";
}

TEST_F(WindowRegistry, CloseTellsTheWindowAndForgetLeavesItOpen)
{
    m_list.Add(W(0), 1, WINDOW_NO_SUBKEY);
    m_list.Add(W(1), 2, WINDOW_NO_SUBKEY);
    m_list.CloseByKey(7);
    EXPECT_EQ(m_list.GetCount(), 2) << "an absent key changes nothing";
    EXPECT_EQ(m_list.ActivateByKey(7), 0);

    m_list.ForgetByKey(2);
    m_list.CloseByKey(1);
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(ClosedWindows(), (Ints{0}));
    EXPECT_TRUE(IsWindow(W(1)->m_hWnd));
}

TEST_F(WindowRegistry, FindsActivatesAndMessagesByKeyAndSubkey)
{
    m_list.Add(W(0), 1, WINDOW_NO_SUBKEY);
    m_list.Add(W(1), 0, 501);
    m_list.Add(W(2), 0, 502);
    m_list.Add(W(3), 1, 501);
    EXPECT_EQ(m_list.FindWindowByKey(1), W(0));
    EXPECT_EQ(m_list.IndexOfKey(0), 1);
    EXPECT_TRUE(m_list.ContainsSubkey(502));
    EXPECT_TRUE(m_list.ContainsKeyAndSubkey(1, 501));
    EXPECT_FALSE(m_list.ContainsKeyAndSubkey(2, 501));

    ShowWindow(W(3)->m_hWnd, SW_MINIMIZE);
    EXPECT_EQ(m_list.ActivateByKeyAndSubkey(1, 501), 1);
    EXPECT_FALSE(IsIconic(W(3)->m_hWnd)) << "a minimised window is restored";

    const UINT reply = WM_USER + 32; // 1056
    EXPECT_EQ(m_list.PostToKeyAndSubkey(0, 502, reply, 114, 502), 1);
    EXPECT_EQ(m_list.PostToKeyAndSubkey(0, 503, reply, 114, 503), 0);
    // Subkey 501 reaches windows 1 and 3. This is posted before the send below, yet window 3
    // records the sent message first.
    m_list.PostToAllWithSubkey(501, reply, 0, 0);
    EXPECT_TRUE(m_list.SendToAllWithKey(1, WM_USER + 1, 0, 0));
    EXPECT_FALSE(m_list.SendToAllWithKey(9, WM_USER + 1, 0, 0));
    // Sent messages arrive at once, posted ones after the queue is served.
    EXPECT_EQ(W(0)->m_received, (std::vector<UINT>{WM_USER + 1}));
    PumpMessages();
    EXPECT_EQ(W(1)->m_received, (std::vector<UINT>{reply}));
    EXPECT_EQ(W(2)->m_received, (std::vector<UINT>{reply}));
    EXPECT_EQ(W(3)->m_received, (std::vector<UINT>{WM_USER + 1, reply}));
}

TEST_F(WindowRegistry, RemovesGroupsOfEntries)
{
    // Each case starts from the same five entries, of which window 2 holds two. CloseWindowEntry
    // and ForgetBySubkey remove just one match, whereas ForgetWindow, ForgetByKeyAndSubkey and
    // CloseAllWithSubkey remove every match.
    struct Case {
        const char* name;
        void (*remove)(BCWindowList&, CWnd* const*);
        Ints left;   // windows whose entries remain
        Ints closed; // windows told to close
    } cases[] = {
        {"forget a request by key and subkey",
         [](BCWindowList& l, CWnd* const*) { l.ForgetByKeyAndSubkey(0, 7); },
         {2, 2, 3},
         {}},
        {"close every entry of a subkey",
         [](BCWindowList& l, CWnd* const*) { l.CloseAllWithSubkey(7); },
         {2, 2, 3},
         {0, 1}},
        {"close all but one kind", [](BCWindowList& l, CWnd* const*) { l.CloseAllExceptKey(0); }, {0, 1, 2, 2}, {3}},
        {"forget a window everywhere", [](BCWindowList& l, CWnd* const* w) { l.ForgetWindow(w[2]); }, {0, 1, 3}, {}},
        {"close a window's entry",
         [](BCWindowList& l, CWnd* const* w) { l.CloseWindowEntry(w[2]); },
         {0, 1, 2, 3},
         {2}},
        {"forget by subkey", [](BCWindowList& l, CWnd* const*) { l.ForgetBySubkey(7); }, {1, 2, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        // The windows outlive a close message and are reused, so the record of the previous case
        // has to go.
        for (auto& w : m_windows)
            w->m_received.clear();
        m_list.ForgetAll();
        m_list.Add(W(0), 0, 7);
        m_list.Add(W(1), 0, 7);
        m_list.Add(W(2), 0, 8);
        m_list.Add(W(2), 0, 9);
        m_list.Add(W(3), 5, WINDOW_NO_SUBKEY);
        CWnd* windows[] = {W(0), W(1), W(2), W(3)};
        c.remove(m_list, windows);
        Ints left;
        for (int i = 0; i < m_list.GetCount(); ++i)
            for (int w = 0; w < 4; ++w)
                if (m_list.EntryAt(i)->m_window == W(w))
                    left.push_back(w);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(ClosedWindows(), c.closed) << c.name;
    }
}

TEST_F(WindowRegistry, MovesSurvivorsWithTheirStampsAndClosesDoubles)
{
    BCClock::Freeze(1000000, 0);
    m_list.Add(W(0), 2001, WINDOW_NO_SUBKEY);
    m_list.Add(W(1), 2007, 42);
    int32_t stamp = m_list.EntryAt(1)->m_timeStamp.GetTime();
    // A minute passes between adding and moving, so a stamp renewed by the move would differ from
    // the one saved.
    BCClock::Advance(60 * 1000);
    BCWindowList target;
    target.Add(W(2), 2001, WINDOW_NO_SUBKEY);
    std::vector<CWnd*> told;
    // Window 0 has key 2001, which the target already holds, so it is closed and not reported to
    // the callback; window 1 moves over.
    m_list.MoveSurvivors(
        target, [](CWnd* w, void* data) { static_cast<std::vector<CWnd*>*>(data)->push_back(w); }, &told);

    EXPECT_EQ(m_list.GetCount(), 0);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.EntryAt(1)->m_window, W(1));
    EXPECT_EQ(target.EntryAt(1)->m_subkey, 42);
    EXPECT_EQ(target.EntryAt(1)->m_timeStamp.GetTime(), stamp);
    EXPECT_EQ(told, (std::vector<CWnd*>{W(1)}));
    EXPECT_EQ(ClosedWindows(), (Ints{0})) << "the target already had that kind";

    // Touching does renew the stamp: 60000 ms on the clock is 60 in the stamp.
    target.TouchByKeyAndSubkey(2007, 42);
    EXPECT_EQ(target.EntryAt(1)->m_timeStamp.GetTime(), stamp + 60);
    target.ForgetAll();
}

TEST_F(WindowRegistry, DestroyAllDeletesTheWindowsWithoutClosing)
{
    // DestroyAll deletes the windows itself, so these two are kept out of the fixture's
    // unique_ptrs, which would delete them again.
    auto* a = new TestWindow;
    auto* b = new TestWindow;
    // The counter is shared by the whole run, so only the difference counts.
    int before = TestWindow::s_deleted;
    m_list.Add(a, 1, WINDOW_NO_SUBKEY);
    m_list.Add(b, 2, WINDOW_NO_SUBKEY);
    m_list.SetKeyOfWindow(b, 3);
    EXPECT_EQ(m_list.FindWindowByKey(3), b);
    m_list.DestroyAll();
    EXPECT_EQ(TestWindow::s_deleted - before, 2);
    EXPECT_EQ(m_list.GetCount(), 0);
    PumpMessages(); // nothing may be posted to the windows that are gone
}

TEST_F(WindowRegistry, DeletingTheEntriesOfAnArrayClosesTheirWindows)
{
    m_list.Add(W(0), 1, WINDOW_NO_SUBKEY);
    m_list.Add(W(1), 2, WINDOW_NO_SUBKEY);
    // Unlike ForgetAll, this drops the entries and tells each window to close.
    m_list.DeleteWindowEntries();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(ClosedWindows(), (Ints{0, 1}));
}
