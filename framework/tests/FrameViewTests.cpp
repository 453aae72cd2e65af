// Frames and views: the menu and the pane, the active view and the command
// route through it, a tree view's reflected notifications, and the end of
// the window objects with their windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Framework.h"
#include "TestApp.h"
#include "TestResources.h"

namespace {

// Drives a real frame window with messages and compares what its objects recorded. CLogView and
// CLogFrame append to the shared g_log, so one vector shows the order of events across objects,
// while CLogTree keeps its own list of selections. The fixture makes a new CLogFrame for each
// test, and the test then creates its views as children of that frame. Frame and views are made
// with new and have no delete here: they end with their windows, so a pointer to one must not be
// used once its window is destroyed.
constexpr UINT ID_VIEW_ONLY = 32001, ID_FRAME_ONLY = 32002, ID_BOTH = 32003;

std::vector<std::string> g_log;

class CLogView : public CView {
public:
    explicit CLogView(const char* name) : m_name(name) {}
    // Logged from the destructor, so a test sees the end of the C++ object and not merely that of
    // its window.
    ~CLogView() override { g_log.push_back(m_name + " deleted"); }
    void OnDraw(CDC*) override { g_log.push_back(m_name + " draw"); }
    void OnActivateView(BOOL activate, CView*, CView*) override
    {
        g_log.push_back(m_name + (activate ? " on" : " off"));
    }

protected:
    DECLARE_MESSAGE_MAP()
    void OnViewOnly() { g_log.push_back(m_name + " view-only"); }
    void OnBoth() { g_log.push_back(m_name + " both"); }
    std::string m_name;
};

// ID_BOTH is also in the frame's map, so the log line it leaves tells which of the two was asked
// first. ID_FRAME_ONLY is absent and has to travel on to the frame.
BEGIN_MESSAGE_MAP(CLogView, CView)
    ON_COMMAND(ID_VIEW_ONLY, OnViewOnly)
    ON_COMMAND(ID_BOTH, OnBoth)
END_MESSAGE_MAP()

class CLogFrame : public CFrameWnd {
public:
    ~CLogFrame() override { g_log.push_back("frame deleted"); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnFrameOnly() { g_log.push_back("frame frame-only"); }
    void OnBoth() { g_log.push_back("frame both"); }
};

BEGIN_MESSAGE_MAP(CLogFrame, CFrameWnd)
    ON_COMMAND(ID_FRAME_ONLY, OnFrameOnly)
    ON_COMMAND(ID_BOTH, OnBoth)
END_MESSAGE_MAP()

class CLogTree : public CTreeView {
public:
    std::vector<std::string> selections;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChanged(NMHDR* header, LRESULT* result)
    {
        // For TVN_SELCHANGED the header is the first member of an NMTREEVIEWA, which makes this
        // cast valid; itemNew is the item that becomes selected.
        auto* tv = reinterpret_cast<NMTREEVIEWA*>(header);
        selections.push_back((const char*)GetTreeCtrl().GetItemText(tv->itemNew.hItem));
        *result = 0;
    }
};

BEGIN_MESSAGE_MAP(CLogTree, CTreeView)
    ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
END_MESSAGE_MAP()

void Command(HWND window, UINT id) { ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

class FrameView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare appCommands with absolute counts, so commands from an earlier test
        // must not remain.
        TestApp().Reset();
        // Destroying the previous test's frame in TearDown logs "frame deleted" after that test
        // has finished; without this the line would open the next log.
        g_log.clear();
        m_frame = new CLogFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(10, 10, 410, 310), nullptr,
                                    MAKEINTRESOURCEA(IDM_TEST)));
        // A copy of the handle, because the frame object may already be deleted when TearDown
        // needs the window. If creation fails, it stays null and TearDown does nothing.
        m_window = m_frame->m_hWnd;
    }
    void TearDown() override
    {
        // The first test destroys the frame itself, so the window may be gone by now.
        if (::IsWindow(m_window))
            ::DestroyWindow(m_window);
    }
    CLogFrame* m_frame = nullptr;
    HWND m_window = nullptr;
};

TEST_F(FrameView, MenuPaneActiveViewAndCommandRoute)
{
    ASSERT_NE(nullptr, ::GetMenu(m_window));
    EXPECT_EQ(ID_TEST_COMMAND, ::GetMenuItemID(::GetSubMenu(::GetMenu(m_window), 0), 0));

    auto* first = new CLogView("first");
    // The id makes this view the pane that GetPaneWindow returns below; the second view takes the
    // next id and is not the pane.
    ASSERT_TRUE(first->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), m_frame, CFrameWnd::kFirstPaneId));
    auto* second = new CLogView("second");
    ASSERT_TRUE(second->Create(nullptr, nullptr, 0, CRect(0, 0, 10, 10), m_frame, CFrameWnd::kFirstPaneId + 1));
    EXPECT_EQ(m_frame, first->GetParentFrame());
    EXPECT_EQ(first, m_frame->GetPaneWindow());

    // The pane fills the client area, also after a resize.
    ::SetWindowPos(m_window, nullptr, 0, 0, 500, 360, SWP_NOMOVE | SWP_NOZORDER);
    CRect client, pane;
    m_frame->GetClientRect(&client);
    first->GetClientRect(&pane);
    EXPECT_EQ(client.Size(), pane.Size());

    // Without an active view commands go to the frame, then the application.
    Command(m_window, ID_VIEW_ONLY);
    Command(m_window, ID_BOTH);
    Command(m_window, ID_TEST_COMMAND);
    // ID_VIEW_ONLY leaves no line, although two views exist: having a view as a child is not
    // enough, it must be active. ID_TEST_COMMAND has no entry in the frame's map and shows up in
    // appCommands instead.
    EXPECT_EQ((std::vector<std::string>{"frame both"}), g_log);
    EXPECT_EQ(1u, TestApp().appCommands.size());

    // A click activates a view; it sees commands before the frame.
    g_log.clear();
    ::SendMessageA(second->m_hWnd, WM_MOUSEACTIVATE, (WPARAM)m_window, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(second, m_frame->GetActiveView());
    m_frame->SetActiveView(first);
    EXPECT_EQ(first, m_frame->GetActiveView());
    Command(m_window, ID_VIEW_ONLY);
    Command(m_window, ID_BOTH);
    Command(m_window, ID_FRAME_ONLY);
    Command(m_window, ID_TEST_COMMAND);
    // SetActiveView switches the old view off before the new one on. ID_BOTH gives "first both"
    // and no "frame both", because the view's handler ends the route, while ID_FRAME_ONLY passes
    // the view unhandled.
    EXPECT_EQ((std::vector<std::string>{"second on", "second off", "first on", "first view-only", "first both",
                                        "frame frame-only"}),
              g_log);
    EXPECT_EQ(2u, TestApp().appCommands.size());

    // A view that goes leaves the frame without an active view; the frame
    // takes its views with it.
    g_log.clear();
    // This also deletes the view object, so the frame must drop its pointer to it, which the next
    // check confirms.
    first->DestroyWindow();
    EXPECT_EQ(nullptr, m_frame->GetActiveView());
    ::DestroyWindow(m_window);
    // The second view goes before the frame, since child windows are destroyed before their
    // parent's destruction completes. There is no "first off" line: losing the active view this
    // way is not reported through OnActivateView.
    EXPECT_EQ((std::vector<std::string>{"first deleted", "second deleted", "frame deleted"}), g_log);
}

TEST_F(FrameView, ViewPaintsThroughOnDraw)
{
    auto* view = new CLogView("view");
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 50, 50), m_frame, CFrameWnd::kFirstPaneId));
    ::ShowWindow(m_window, SW_SHOWNA);
    ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(view->m_hWnd);
    ::SendMessageA(view->m_hWnd, WM_PAINT, 0, 0);
    // The system may cause more than one paint, so the test looks for the entry rather than
    // comparing the whole log.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "view draw"), g_log.end());
}

TEST_F(FrameView, TreeViewIsATreeControlWithReflectedNotifications)
{
    auto* tree = new CLogTree;
    ASSERT_TRUE(tree->Create(nullptr, nullptr, WS_VISIBLE | TVS_HASLINES | TVS_SHOWSELALWAYS, CRect(0, 0, 200, 200),
                             m_frame, CFrameWnd::kFirstPaneId));
    char name[64] = {};
    ::GetClassNameA(tree->m_hWnd, name, sizeof name);
    EXPECT_STREQ(WC_TREEVIEWA, name);
    CTreeCtrl& control = tree->GetTreeCtrl();
    HTREEITEM root = control.InsertItem("root");
    HTREEITEM child = control.InsertItem("child", root);
    EXPECT_EQ(2u, control.GetCount());
    EXPECT_EQ(root, control.GetParentItem(child));

    // Each call moves the selection to another item and so raises a notification. The control
    // sends it to its parent, the frame, and reflection brings it back to the tree object's map.
    control.SelectItem(child);
    control.SelectItem(root);
    EXPECT_EQ((std::vector<std::string>{"child", "root"}), tree->selections);

    control.SetItemState(root, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(UINT(TVIS_BOLD), control.GetItemState(root, TVIS_BOLD));
}

} // namespace
