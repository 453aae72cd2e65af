// The splitter and the pane grid on a real window under the X display: the
// layout rules, bars dragged and steered with real input, the grid's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BCPaneGrid.h"
#include "BCSplitterWnd.h"
#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"

namespace {

// Lets a test set pane entries directly.
class CTestSplitter : public BCSplitterWnd {
public:
    void SetEntry(int i, int nMin, int nIdeal, int nCur)
    {
        Pane& p = PaneEntry(i);
        p.nMinSize = nMin;
        p.nIdealSize = nIdeal;
        p.nCurSize = nCur;
    }
};

class Splitter : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Splitter", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 404, 204,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        panes.clear();
        parent.DestroyWindow();
        guidriver::PumpPending();
    }
    // A visible edit control with its number as text, parented to the test
    // window; without an edge, since the splitter draws the borders.
    CWnd* NewPane(int number)
    {
        auto pane = std::make_unique<CWnd>();
        std::string text = "Pane " + std::to_string(number);
        EXPECT_TRUE(pane->CreateEx(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 10, 10,
                                   parent.m_hWnd, nullptr));
        panes.push_back(std::move(pane));
        return panes.back().get();
    }
    static std::string Text(CWnd* pWnd)
    {
        CString s;
        pWnd->GetWindowText(s);
        return (LPCSTR)s;
    }
    static CRect ChildRect(CWnd* pWnd)
    {
        CRect r;
        ::GetWindowRect(pWnd->m_hWnd, &r);
        ::MapWindowPoints(nullptr, ::GetParent(pWnd->m_hWnd), (POINT*)&r, 2);
        return r;
    }
    // GetCursorPos asks X, which shows a warp or a move a moment later.
    static bool pointerAt(POINT want)
    {
        return guidriver::PumpUntil(
            [&] {
                POINT pt;
                ::GetCursorPos(&pt);
                return pt.x == want.x && pt.y == want.y;
            },
            2000);
    }
    // The middle of the bar after pane i, on the screen.
    static POINT BarCentre(BCSplitterWnd& s, int i)
    {
        CRect pane = ChildRect(s.GetPane(i));
        POINT pt = {pane.right + s.GetGap() / 2, pane.top + pane.Height() / 2};
        ::ClientToScreen(s.m_hWnd, &pt);
        return pt;
    }
    CWnd parent;
    std::vector<std::unique_ptr<CWnd>> panes;
};

TEST_F(Splitter, LayoutPanesTable)
{
    struct Entry {
        int min, ideal, cur;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int size;
        BOOL keep;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"one pane fills", {{0, 50, 50}}, 296, TRUE, {296}},
        {"proportions kept", {{0, 100, 100}, {0, 100, 100}, {0, 100, 100}}, 314, TRUE, {100, 100, 100}},
        {"doubled with the gaps", {{0, 50, 50}, {0, 150, 150}}, 414, TRUE, {100, 307}},
        {"too small: the spare goes before, later panes 0",
         {{0, 150, 150}, {0, 100, 100}, {100, 100, 100}, {0, 100, 100}},
         200,
         FALSE,
         {63, 125, 0, 0}},
        {"a negative size counts as 0", {{0, 50, 50}, {0, 50, 50}}, -5, TRUE, {0, 0}},
    };
    for (const Case& c : cases) {
        CTestSplitter s;
        ASSERT_TRUE(s.Create(&parent, 8, WS_CHILD | WS_VISIBLE, 100));
        for (size_t i = 0; i < c.entries.size(); ++i)
            ASSERT_TRUE(s.InsertPane(NewPane((int)i), -1));
        for (size_t i = 0; i < c.entries.size(); ++i)
            s.SetEntry((int)i, c.entries[i].min, c.entries[i].ideal, c.entries[i].cur);
        s.LayoutPanes((int)c.entries.size(), c.size, s.GetGap(), c.keep);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(s.GetPaneInfo((int)i).nCurSize, c.expected[i]) << c.name << ", pane " << i;
        s.DestroyPanes();
    }
}

TEST_F(Splitter, PanesFillTheInsideAndBarsAreHitBetweenThem)
{
    BCSplitterWnd s;
    ASSERT_TRUE(s.Create(&parent, 4, WS_CHILD | WS_VISIBLE | WS_BORDER, 100));
    EXPECT_FALSE(s.GetStyle() & WS_BORDER) << "the splitter draws its own borders";
    CRect inside;
    s.GetInsideRect(inside);
    CWnd* first = NewPane(0);
    ASSERT_TRUE(s.InsertPane(first));
    EXPECT_EQ(ChildRect(first), inside) << "one pane fills the inside";
    EXPECT_EQ(s.HitTest(CPoint(inside.left + 10, inside.top + 10)), 0);

    for (int i = 1; i < 3; ++i)
        ASSERT_TRUE(s.InsertPane(NewPane(i)));
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(::GetDlgCtrlID(s.GetPane(i)->m_hWnd), (int)BCSplitterWnd::kFirstPaneId + i);
        total += s.GetPaneInfo(i).nCurSize;
    }
    EXPECT_EQ(total + 2 * s.GetGap(), inside.Width());
    CRect p0 = ChildRect(s.GetPane(0));
    CRect p1 = ChildRect(s.GetPane(1));
    EXPECT_EQ(p1.left, p0.right + s.GetGap());
    EXPECT_EQ(p0.Height(), inside.Height());
    EXPECT_EQ(s.HitTest(CPoint(p0.right + 1, 50)), BCSplitterWnd::kFirstBarHit);
    EXPECT_EQ(s.HitTest(CPoint(p1.right + s.GetGap() - 1, 50)), BCSplitterWnd::kFirstBarHit + 1);
    EXPECT_EQ(s.HitTest(CPoint(p1.left + 5, 50)), 0);

    // Stacked: the inside height is shared instead.
    EXPECT_EQ(s.SetOrientation(1), 0);
    p0 = ChildRect(s.GetPane(0));
    EXPECT_EQ(p0.Width(), inside.Width());
    EXPECT_NEAR(p0.Height(), (inside.Height() - 2 * s.GetGap()) / 3, 1);
}

TEST_F(Splitter, InsertAndRemoveRenumberAndRefuse)
{
    BCSplitterWnd s;
    ASSERT_TRUE(s.Create(&parent, 3, WS_CHILD | WS_VISIBLE, 100));
    ASSERT_TRUE(s.InsertPane(NewPane(0)));
    ASSERT_TRUE(s.InsertPane(NewPane(1)));
    EXPECT_FALSE(s.InsertPane(NewPane(9), 5)) << "beyond the panes";
    ASSERT_TRUE(s.InsertPane(NewPane(2), 0));
    EXPECT_FALSE(s.InsertPane(NewPane(3))) << "beyond the capacity";
    const char* order[] = {"Pane 2", "Pane 0", "Pane 1"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Text(s.GetPane(i)), order[i]);

    int lastSize = s.GetPaneInfo(2).nCurSize;
    CWnd* middle = s.GetPane(1);
    HWND hMiddle = middle->m_hWnd;
    s.RemovePane(1);
    EXPECT_FALSE(::IsWindow(hMiddle)) << "removed panes are destroyed";
    EXPECT_EQ(s.GetPaneCount(), 2);
    EXPECT_EQ(Text(s.GetPane(1)), "Pane 1");
    EXPECT_GE(s.GetPaneInfo(1).nCurSize, lastSize) << "the pane behind keeps (at least) its size";

    CWnd* detached = s.DetachPane(0);
    ASSERT_NE(detached, nullptr);
    EXPECT_TRUE(::IsWindow(detached->m_hWnd));
    EXPECT_EQ(::GetDlgCtrlID(detached->m_hWnd), 0) << "no longer in the pane range";
    EXPECT_EQ(Text(s.GetPane(0)), "Pane 1");
    EXPECT_EQ(s.DetachPane(4), nullptr);
    EXPECT_FALSE(s.RemovePaneWindow(detached));
    s.DestroyPanes();
}

TEST_F(Splitter, InsertIntoPanesNotLaidOutSharesTheExtent)
{
    CTestSplitter s;
    ASSERT_TRUE(s.Create(&parent, 4, WS_CHILD | WS_VISIBLE, 100));
    ASSERT_TRUE(s.InsertPane(NewPane(0)));
    ASSERT_TRUE(s.InsertPane(NewPane(1)));
    s.SetEntry(0, 0, 0, 0);
    s.SetEntry(1, 0, 0, 0);
    ASSERT_TRUE(s.InsertPane(NewPane(2)));
    CRect inside;
    s.GetInsideRect(inside);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(s.GetPaneInfo(i).nCurSize, inside.Width() / 3, 8) << i;
    EXPECT_GT(s.GetPaneInfo(2).nCurSize, 0);
}

TEST_F(Splitter, DraggedBarsEscapeEnterAndArrowKeys)
{
    BCSplitterWnd s;
    ASSERT_TRUE(s.Create(&parent, 3, WS_CHILD | WS_VISIBLE, 100));
    ASSERT_TRUE(s.InsertPane(NewPane(0)));
    ASSERT_TRUE(s.InsertPane(NewPane(1)));
    ASSERT_TRUE(s.InsertPane(NewPane(2)));
    guidriver::BringToForeground(parent.m_hWnd);
    guidriver::PumpUntilQuiet(300);
    const int before0 = s.GetPaneInfo(0).nCurSize, before1 = s.GetPaneInfo(1).nCurSize;
    const int before2 = s.GetPaneInfo(2).nCurSize;

    struct Case {
        const char* name;
        int dx;
        UINT key; // 0: released by the mouse
        int grown;
    };
    const Case cases[] = {
        {"Escape restores", 40, VK_ESCAPE, 0},
        {"Enter applies", 24, VK_RETURN, 24},
        {"the mouse applies", -30, 0, -30},
    };
    int size0 = before0, size1 = before1;
    int along = -40; // each press elsewhere on the bar, so that no two make a double click
    for (const Case& c : cases) {
        POINT bar = BarCentre(s, 0);
        bar.y += along;
        along += 30;
        ASSERT_TRUE(guidriver::SendMouseMove(bar));
        pointerAt(bar); // absolute input may land a pixel off
        guidriver::PumpUntilQuiet(200);
        ASSERT_TRUE(guidriver::SendMouseDown(bar));
        ASSERT_TRUE(guidriver::PumpUntil([&] { return s.IsTracking() != FALSE; })) << c.name;
        POINT to = {bar.x + c.dx, bar.y};
        // The tracker follows the pointer (absolute input may round by a pixel). X now
        // and then delivers a motion of the press after the move: the move is sent again.
        const int t0 = s.GetTrackerRect().left;
        auto reached = [&] { return std::abs(s.GetTrackerRect().left - t0 - c.dx) <= 1; };
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(guidriver::SendMouseMove(POINT{to.x, to.y + attempt % 2}));
            guidriver::PumpUntil(reached, 600);
            guidriver::PumpUntilQuiet(150);
            if (reached())
                break;
        }
        int moved = s.GetTrackerRect().left - t0;
        EXPECT_NEAR(moved, c.dx, 2) << c.name << ": the tracker follows the pointer";
        POINT real;
        ::GetCursorPos(&real);
        if (c.key) {
            guidriver::SendKeyChord({c.key});
            ASSERT_TRUE(guidriver::PumpUntil([&] { return !s.IsTracking(); })) << c.name;
        }
        guidriver::SendMouseUp(real);
        ASSERT_TRUE(guidriver::PumpUntil([&] { return !s.IsTracking(); })) << c.name;
        guidriver::PumpUntilQuiet(200);
        int grown = c.grown ? moved : 0;
        size0 += grown;
        size1 -= grown;
        EXPECT_EQ(s.GetPaneInfo(0).nCurSize, size0) << c.name;
        EXPECT_EQ(s.GetPaneInfo(1).nCurSize, size1) << c.name;
        EXPECT_EQ(s.GetPaneInfo(2).nCurSize, before2) << c.name << ": only the two panes beside the bar change";
    }

    // Arrow keys move the pointer along the bar's axis only, never out of the limits.
    POINT bar = BarCentre(s, 0);
    ASSERT_TRUE(guidriver::SendMouseMove(bar));
    guidriver::PumpUntilQuiet(200);
    // Tracking started in place, the keys sent straight to the splitter: the
    // pointer moves by SetCursorPos only, with no button held in X.
    s.StartTracking(BCSplitterWnd::kFirstBarHit);
    ASSERT_TRUE(s.IsTracking());
    struct Step {
        UINT key;
        bool ctrl;
        int dx, dy;
    };
    const Step steps[] = {
        {VK_DOWN, false, 0, 0},   {VK_UP, false, 0, 0},   {VK_RIGHT, false, 16, 0},
        {VK_LEFT, false, -16, 0}, {VK_RIGHT, true, 1, 0}, {VK_LEFT, true, -1, 0},
    };
    // Ctrl as the thread's key state shows it (what the splitter reads).
    auto setCtrl = [](bool down) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = down ? 0x80 : 0;
        ::SetKeyboardState(keys);
    };
    ASSERT_TRUE(pointerAt(bar));
    for (const Step& step : steps) {
        // Trailing X motion may still arrive after a warp: start from where it settled.
        guidriver::PumpUntilQuiet(300);
        POINT was;
        ::GetCursorPos(&was);
        setCtrl(step.ctrl);
        s.SendMessage(WM_KEYDOWN, step.key, 0);
        setCtrl(false);
        POINT want = {was.x + step.dx, was.y + step.dy};
        EXPECT_TRUE(pointerAt(want)) << step.key << (step.ctrl ? " with Ctrl" : "");
    }
    for (int i = 0; i < 40; ++i) {
        s.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        guidriver::PumpUntilQuiet(20);
    }
    POINT limit = bar;
    ::ScreenToClient(s.m_hWnd, &limit);
    limit.x = s.GetLimitRect().left;
    ::ClientToScreen(s.m_hWnd, &limit);
    EXPECT_TRUE(pointerAt(limit)) << "held at the limit";
    s.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(s.IsTracking());
    EXPECT_EQ(s.GetPaneInfo(0).nCurSize, size0);

    // Bars show the split cursor; the splitter's own cursor is ours.
    EXPECT_NE(::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(BCSplitterWnd::kCursorSideBySide)), nullptr);
}

class PaneGrid : public Splitter {};

TEST_F(PaneGrid, RowsForOneToFivePanesAndBackToOneRow)
{
    BCPaneGrid grid;
    ASSERT_TRUE(grid.Create(&parent, 8));
    grid.GetOuter()->ShowWindow(SW_SHOW);
    grid.SetMode(BCPaneGrid::kModeGrid);
    struct Rows {
        int rows;
        std::vector<int> perRow;
    };
    const Rows expected[] = {{1, {1}}, {2, {1, 1}}, {2, {1, 2}}, {2, {2, 2}}, {3, {2, 2, 1}}};
    for (int n = 1; n <= 5; ++n) {
        grid.AddPane(NewPane(n - 1));
        const Rows& e = expected[n - 1];
        ASSERT_EQ(grid.GetRowCount(), e.rows) << n << " panes";
        EXPECT_EQ(grid.GetOuter()->GetPaneCount(), e.rows) << n;
        for (int r = 1; r <= e.rows; ++r)
            EXPECT_EQ(grid.GetRow(r)->GetPaneCount(), e.perRow[r - 1]) << n << " panes, row " << r;
    }
    guidriver::PumpUntilQuiet(300);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(parent.m_hWnd, "main_splitter");
    EXPECT_TRUE(shot.ok) << shot.pngPath;

    // Reading order of the grid, row by row, is the order of the one row.
    std::vector<std::string> gridOrder;
    for (int r = 1; r <= 3; ++r)
        for (int i = 0; i < grid.GetRow(r)->GetPaneCount(); ++i)
            gridOrder.push_back(Text(grid.GetRow(r)->GetPane(i)));
    grid.SetMode(BCPaneGrid::kModeRow);
    ASSERT_EQ(grid.GetOuter()->GetPaneCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(grid.GetOuter()->GetPane(i)), gridOrder[i]) << i;

    // Into the grid from one row: the last rows are full, the first holds the rest.
    grid.SetMode(BCPaneGrid::kModeGrid);
    ASSERT_EQ(grid.GetRowCount(), 3);
    const int fromRow[] = {1, 2, 2};
    int k = 0;
    for (int r = 1; r <= 3; ++r) {
        ASSERT_EQ(grid.GetRow(r)->GetPaneCount(), fromRow[r - 1]) << r;
        for (int i = 0; i < fromRow[r - 1]; ++i)
            EXPECT_EQ(Text(grid.GetRow(r)->GetPane(i)), gridOrder[k++]);
    }

    // Removing panes rebalances: every row but the first ends with the same count.
    grid.RemovePane(grid.GetRow(3)->GetPane(0));
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetOuter()->GetPaneCount(), 2);
    EXPECT_EQ(grid.GetRow(1)->GetPaneCount(), 2);
    EXPECT_EQ(grid.GetRow(2)->GetPaneCount(), 2);
    grid.RemovePane(grid.GetRow(1)->GetPane(0));
    grid.RemovePane(grid.GetRow(1)->GetPane(0));
    ASSERT_EQ(grid.GetPaneCount(), 2);
    EXPECT_EQ(grid.GetRow(1)->GetPaneCount() + grid.GetRow(2)->GetPaneCount(), 2);
    EXPECT_EQ(grid.GetRow(2)->GetPaneCount(), 1);
    grid.Destroy();
}

// A pane that deletes itself when its window goes, as the chat's panes do,
// with an edit child of its own that it deletes too.
class SelfDeletingPane : public CWnd {
public:
    explicit SelfDeletingPane(int& alive) : m_alive(alive) { ++m_alive; }
    ~SelfDeletingPane() override
    {
        --m_alive;
        delete m_edit;
    }
    BOOL CreateIn(CWnd* parent)
    {
        if (!CreateEx(0, AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, 43))
            return FALSE;
        m_edit = new CWnd;
        return m_edit->CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd, nullptr);
    }
    CWnd* Edit() const { return m_edit; }
    void PostNcDestroy() override { delete this; }

private:
    int& m_alive;
    CWnd* m_edit = nullptr;
};

// Every heap of the process is whole.
bool HeapsAreWhole()
{
    HANDLE heaps[64];
    DWORD n = ::GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < n && i < 64; ++i)
        if (!::HeapValidate(heaps[i], 0, nullptr))
            return false;
    return true;
}

TEST_F(PaneGrid, DestroyedInEveryModeItsPanesGoOnceAndTheHeapStaysWhole)
{
    for (int mode : {BCPaneGrid::kModeGrid, BCPaneGrid::kModeRow, BCPaneGrid::kModeColumn}) {
        for (int count : {1, 2, 3, 5, 6}) {
            int alive = 0;
            {
                BCPaneGrid grid;
                ASSERT_TRUE(grid.Create(&parent, 8));
                grid.SetMode(mode);
                grid.GetOuter()->ShowWindow(SW_SHOW);
                std::vector<SelfDeletingPane*> made;
                for (int i = 0; i < count; ++i) {
                    auto* pane = new SelfDeletingPane(alive);
                    ASSERT_TRUE(pane->CreateIn(&parent));
                    grid.AddPane(pane);
                    made.push_back(pane);
                }
                // A pane removed on the way, and the focus inside the last.
                if (count > 2)
                    grid.RemovePane(made[1]);
                made.back()->Edit()->SetFocus();
                guidriver::PumpUntilQuiet(50);
                grid.Destroy();
                EXPECT_EQ(alive, 0) << "mode " << mode << ", " << count << " panes";
                EXPECT_EQ(grid.GetOuter(), nullptr);
                guidriver::PumpPending();
            } // the grid object goes after its windows
            EXPECT_TRUE(HeapsAreWhole()) << "mode " << mode << ", " << count << " panes";
            EXPECT_EQ(::GetWindow(parent.m_hWnd, GW_CHILD), nullptr) << "no window left behind";
        }
    }
}

} // namespace
