// The address book window on a real display, opened through the openers
// table on an owner's user records: the tree built from the contacts and
// the other users, new folders, delete, moves, sort, rename, export and
// import, and the close that saves the tree; its right-click menus and
// drags by real input, and the home page and e-mail through the program's
// browser link.
#include "AddressBook.h"
#include "AddressBookIds.h"
#include "AddressBookOpeners.h"
#include "BCContact.h"
#include "BCDDE.h"
#include "BCOwner.h"
#include "BCPhoneDetailsView.h"
#include "BCPhoneFrame.h"
#include "BCPhoneTreeView.h"
#include "BCUserInfoDialog.h"
#include "BrowserOpeners.h"
#include "BrowserTestRig.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "DialogOpeners.h"
#include "DragFormats.h"
#include "GuiDriver.h"
#include "HubrinRunner.h"
#include "LiveSession.h"
#include "MenuFacts.h"
#include "MenuTable.h"
#include "OwnerEventFiles.h"
#include "ProgramMenus.h"
#include "RecordKeys.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "TestApp.h"
#include "TestFiles.h"
#include "UserInfoDialogIds.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names CoreChildren(const BCAddressNode* node)
{
    Names names;
    for (const BCAddressNode* child = node->m_firstChild; child; child = child->m_next)
        names.push_back(BCPhoneTreeView::RecordOf(child) ? BCPhoneTreeView::RecordOf(child)->GetName() : "?");
    return names;
}

// A frame whose file dialog answers with a path the test sets.
class TestPhoneFrame : public BCPhoneFrame {
public:
    std::string answer;
    bool ChooseBookFile(bool, CString& path) override
    {
        path = answer.c_str();
        return !answer.empty();
    }
};

class AddressBookWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        // The program's menu items, as its start makes them.
        BuildMenus();
    }
    static void TearDownTestSuite() { DestroyMenus(); }
    void SetUp() override
    {
        TestApp().Reset();
        ASSERT_TRUE(CreateSharedGdiResources());
        InstallOwnerRecordKeys();
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        m_dir = std::string(temp) + "kivbook" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(m_dir.c_str(), nullptr);
        snprintf(g_databaseDir, sizeof g_databaseDir, "%s", m_dir.c_str());
        ::DeleteFileA((m_dir + "\\5150ph.idx").c_str());
        g_owner = new BCOwner(5150);
        g_owner->SetNick("Ann");
        SetAddressBookOwner(g_owner);
        g_userDatabase.Setup((m_dir + "\\5150").c_str(), 5150, 1, 5);
        ASSERT_TRUE(g_userDatabase.Open());
        // Owner files always hold the owner's own record.
        ASSERT_NE(nullptr, g_userDatabase.StoreObject(1, 5150, g_owner));
        InstallAddressBookWindowMakers();
        m_bob = AddUser(LIST_STATE_OFFLINE, 2002, "Bob");
        m_carl = AddUser(LIST_STATE_NOT_LISTED, 3003, "Carl");
    }
    void TearDown() override
    {
        if (m_frame && ::IsWindow(m_window))
            ::DestroyWindow(m_window);
        guidriver::PumpPending();
        ClearAddressBook();
        g_contacts.DeleteAllObjects<BCContact>();
        g_owner->m_windows.ForgetAll();
        SetAddressBookOwner(nullptr);
        SetKnownUserLookup(nullptr);
        SetAddressUserDeleter(nullptr);
        SetAddressBookClearingHook(nullptr);
        g_userDatabase.DeleteFiles();
        g_userDatabase.Close();
        ::DeleteFileA((m_dir + "\\5150ph.idx").c_str());
        ::RemoveDirectoryA(m_dir.c_str());
        delete g_owner;
        g_owner = nullptr;
    }
    BCContact* AddUser(int32_t state, uint32_t uin, const char* nick)
    {
        auto* user = new BCContact(state, uin);
        user->SetNick(nick);
        g_userDatabase.StoreObject(1, int32_t(uin), user);
        if (state == LIST_STATE_NOT_LISTED)
            AddOtherUser(user, 0);
        else
            g_contacts.Add(user);
        return user;
    }
    void Open()
    {
        OpenAddressBook();
        m_frame = static_cast<BCPhoneFrame*>(g_owner->m_windows.FindWindowByKey(KIND_ADDRESS_BOOK));
        ASSERT_NE(nullptr, m_frame);
        Bind();
    }
    // The same steps as the openers table, with a frame of the test's own.
    void OpenTestFrame()
    {
        PrepareAddressBook(&g_contacts);
        m_testFrame = new TestPhoneFrame;
        ASSERT_TRUE(m_testFrame->CreateFrame(true));
        m_testFrame->SendMessage(BC_MSG_ADDRESS_NODE_ADDED, 0, reinterpret_cast<LPARAM>(&g_addressRoot));
        g_owner->m_windows.Add(m_testFrame, KIND_ADDRESS_BOOK, WINDOW_NO_SUBKEY);
        m_testFrame->ShowWindow(SW_SHOW);
        m_frame = m_testFrame;
        Bind();
    }
    void Bind()
    {
        m_window = m_frame->m_hWnd;
        m_tree = m_frame->GetTree();
        ASSERT_NE(nullptr, m_tree);
        guidriver::PumpPending();
    }
    CTreeCtrl& Tree() { return m_tree->GetTreeCtrl(); }
    Names ItemNames(HTREEITEM parent)
    {
        Names names;
        for (HTREEITEM item = Tree().GetChildItem(parent); item; item = Tree().GetNextSiblingItem(item))
            names.push_back((const char*)Tree().GetItemText(item));
        return names;
    }
    HTREEITEM RootItem() { return Tree().GetRootItem(); }
    void Select(const BCAddressNode* node) { Tree().SelectItem(m_tree->ItemOf(node)); }
    void Command(UINT id) { ::SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    BCAddressNode* NodeOfUser(BCContact* user) { return FindNodeByItem(&g_addressRoot, user); }
    POINT ScreenPointOf(const BCAddressNode* node)
    {
        RECT rect{};
        HTREEITEM item = m_tree->ItemOf(node);
        memcpy(&rect, &item, sizeof item);
        ::SendMessageA(m_tree->m_hWnd, TVM_GETITEMRECT, TRUE, (LPARAM)&rect);
        POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ::ClientToScreen(m_tree->m_hWnd, &point);
        return point;
    }
    // Answers the confirmation with the caption once it shows.
    void ConfirmWhenShown(const char* caption, int button)
    {
        guidriver::RunWhenShown(caption, [button](HWND box) {
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)::GetDlgItem(box, button));
        });
    }

    // Answers the confirmation with the caption from a thread timer, which
    // also ticks inside a menu's loop (steps run later would be used up
    // there before the question shows); given up after about five seconds.
    void ConfirmOnTimer(const char* caption, int button)
    {
        guidriver::RunOnTimer([caption = std::string(caption), button, ticks = 0]() mutable -> bool {
            HWND box = guidriver::FindTopWindow("#32770", caption.c_str());
            if (box)
                ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)::GetDlgItem(box, button));
            return box || ++ticks > 100;
        });
    }
    // What a context menu showed.
    struct MenuSeen {
        std::vector<UINT> ids; // its commands in order, separators left out
        std::vector<UINT> greyed;
        bool drawn = false; // every entry measured wide and high enough for its text
        bool chosen = false;
    };
    // Right-clicks the node's label with real input; once its menu shows,
    // notes the entries, takes the screenshot (when named) and clicks the
    // entry of the command, or closes the menu for 0.
    MenuSeen RightClickAndChoose(const BCAddressNode* node, UINT command, const char* shot = nullptr)
    {
        MenuSeen seen;
        bool over = false;
        int waited = 0, shown = 0;
        guidriver::RunOnTimer([&]() -> bool {
            HWND popup = guidriver::FindTopWindow("#32768", nullptr);
            BCMenu* tracked = GetTrackedMenu();
            // The menu gets two ticks to paint; one that never shows is given up.
            if (!tracked || !popup || !::IsWindowVisible(popup)) {
                over = ++waited > 100;
                return over;
            }
            if (++shown < 3)
                return false;
            HMENU menu = tracked->GetSafeHmenu();
            int count = menu ? ::GetMenuItemCount(menu) : 0;
            seen.drawn = count > 0;
            RECT target{};
            for (int i = 0; i < count; ++i) {
                UINT id = ::GetMenuItemID(menu, i);
                if (id == 0 || id == UINT(-1))
                    continue;
                seen.ids.push_back(id);
                if (::GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED)
                    seen.greyed.push_back(id);
                RECT rect{};
                if (!::GetMenuItemRect(nullptr, menu, UINT(i), &rect) || rect.bottom - rect.top < 8
                    || rect.right - rect.left < 40)
                    seen.drawn = false;
                if (id == command)
                    target = rect;
            }
            if (shot) {
                guidriver::Screenshot picture = guidriver::CaptureScreenshot(popup, shot);
                EXPECT_TRUE(picture.ok) << shot;
            }
            if (command && target.bottom > target.top) {
                POINT centre = {(target.left + target.right) / 2, (target.top + target.bottom) / 2};
                guidriver::SendMouseMove(centre);
                guidriver::SendMouseDown(centre);
                guidriver::SendMouseUp(centre);
                seen.chosen = true;
            } else {
                ::EndMenu();
            }
            over = true;
            return true;
        });
        POINT at = ScreenPointOf(node);
        guidriver::SendMouseMove(at);
        guidriver::PumpUntilQuiet(100);
        guidriver::SendMouseDown(at, 1);
        guidriver::SendMouseUp(at, 1);
        guidriver::PumpUntil([&] { return over && !guidriver::FindTopWindow("#32768", nullptr); }, 8000);
        guidriver::PumpUntilQuiet(200);
        return seen;
    }
    // The drag by real input (pressed at from); the screenshot, when
    // named, once the pointer is at the point.
    void StepRealDrag(POINT from, POINT to, std::function<bool()> running, const char* shot = nullptr)
    {
        std::function<void()> arrived;
        if (shot)
            arrived = [this, shot] { EXPECT_TRUE(guidriver::CaptureScreenshot(m_window, shot).ok) << shot; };
        m_dragOver = guidriver::StepRealDrag(from, to, std::move(running), std::move(arrived));
    }
    // Starts the tree's own drag of the node: pressed on it, stepped to the point.
    void DragNode(const BCAddressNode* node, POINT to, const char* shot = nullptr)
    {
        POINT from = ScreenPointOf(node);
        guidriver::SendMouseMove(from);
        guidriver::PumpUntilQuiet(200);
        StepRealDrag(
            from, to, [this] { return m_tree->IsDragging(); }, shot);
        guidriver::SendMouseDown(from);
        guidriver::PumpUntil([this] { return *m_dragOver && !m_tree->IsDragging(); }, 6000);
        guidriver::PumpUntilQuiet(200);
    }

    std::string m_dir;
    BCContact* m_bob = nullptr;
    BCContact* m_carl = nullptr;
    BCPhoneFrame* m_frame = nullptr;
    TestPhoneFrame* m_testFrame = nullptr;
    HWND m_window = nullptr;
    BCPhoneTreeView* m_tree = nullptr;
    std::shared_ptr<bool> m_dragOver = std::make_shared<bool>(false);
    bool m_commandDone = false;
};

TEST_F(AddressBookWindow, ShowsTheOwnersBookAndTheSelectedUsersDetails)
{
    Open();
    EXPECT_EQ("Ann's Address Book", guidriver::GetText(m_window));
    ASSERT_NE(nullptr, ::GetMenu(m_window));
    EXPECT_EQ(UINT(ID_PHONE_SORT), ::GetMenuItemID(::GetMenu(m_window), 2));

    // The root stands for the owner's root folder; the users without a
    // node come first under it, and the root is selected.
    ASSERT_NE(nullptr, RootItem());
    EXPECT_EQ("Ann's Address Book", std::string((const char*)Tree().GetItemText(RootItem())));
    EXPECT_EQ(RootItem(), Tree().GetSelectedItem());
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
    EXPECT_EQ(2u, ItemNames(RootItem()).size());
    ASSERT_NE(nullptr, g_rootFolder);
    EXPECT_EQ(ROOT_FOLDER_ID, g_rootFolder->GetId());

    // The details pane keeps the form's width, the tree takes the rest.
    BCPhoneDetailsView* details = m_frame->GetDetails();
    CRect pane;
    details->GetClientRect(&pane);
    EXPECT_NEAR(details->GetFormSize().cx, pane.Width(), 4);
    CRect tree;
    m_tree->GetClientRect(&tree);
    EXPECT_GT(tree.Width(), 100);

    // Selecting a user shows him; a folder clears the form.
    Select(NodeOfUser(m_carl));
    EXPECT_EQ(m_carl, details->GetUser());
    EXPECT_TRUE(guidriver::IsEnabled(::GetDlgItem(details->GetForm()->m_hWnd, IDC_INFO_UPDATE)));
    guidriver::PumpUntilQuiet(300);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(m_window, "addressbook");
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 4u);
    Select(&g_addressRoot);
    EXPECT_EQ(nullptr, details->GetUser());

    // The root is never deleted: no question is asked.
    Command(ID_PHONE_DELETE);
    guidriver::PumpPending();
    EXPECT_NE(nullptr, RootItem());
    EXPECT_EQ(2u, ItemNames(RootItem()).size());

    // Help on the window opens its topic.
    HELPINFO help{sizeof help, HELPINFO_WINDOW, 0, nullptr, 0, {0, 0}};
    ::SendMessageA(m_window, WM_HELP, 0, (LPARAM)&help);
    ASSERT_FALSE(TestApp().helpCalls.empty());
    EXPECT_EQ(DWORD_PTR(IDH_PHONE), TestApp().helpCalls.back().first);
}

TEST_F(AddressBookWindow, NewFoldersGoWhereTheSelectionSaysAndAnEmptiedFolderCollapses)
{
    Open();
    // With a user selected the folder follows him in his folder.
    Select(NodeOfUser(m_bob));
    Names before = CoreChildren(&g_addressRoot);
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* first = m_tree->GetSelectedNode();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(NodeOfUser(m_bob), first->m_previous);
    EXPECT_EQ(&g_addressRoot, first->m_parent);
    EXPECT_STREQ("New Folder", BCPhoneTreeView::RecordOf(first)->GetName());
    EXPECT_EQ(FIRST_FOLDER_ID, BCPhoneTreeView::RecordOf(first)->GetId());
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));

    // An expanded folder takes the next one as its first child.
    Command(ID_PHONE_ITEM_NEW_FOLDER);
    BCAddressNode* inner = m_tree->GetSelectedNode();
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(first, inner->m_parent);
    EXPECT_EQ(first->m_firstChild, inner);
    EXPECT_EQ(FIRST_FOLDER_ID + 1, BCPhoneTreeView::RecordOf(inner)->GetId());

    // The root selected: first under the root.
    Select(&g_addressRoot);
    Command(ID_PHONE_NEW_FOLDER);
    EXPECT_EQ(g_addressRoot.m_firstChild, m_tree->GetSelectedNode());
    EXPECT_EQ(1, g_addressRoot.m_value);

    // Deleting the only child after the question collapses its folder.
    Select(inner);
    ConfirmWhenShown("Confirm Delete Folder", IDOK);
    Command(ID_PHONE_DELETE);
    EXPECT_EQ(nullptr, first->m_firstChild);
    EXPECT_EQ(0, first->m_value);
    EXPECT_EQ(nullptr, Tree().GetChildItem(m_tree->ItemOf(first)));

    // A refused question keeps the user; a confirmed one deletes him from
    // the book and the contact list.
    // The Delete key asks the same question.
    Select(NodeOfUser(m_bob));
    bool asked = false;
    guidriver::RunWhenShown("Confirm Delete User", [&asked](HWND box) {
        asked = true;
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(box, IDCANCEL));
    });
    guidriver::PressKey(m_tree->m_hWnd, VK_DELETE);
    guidriver::PumpUntil([&asked] { return asked; }, 5000);
    guidriver::PumpPending();
    EXPECT_TRUE(asked);
    EXPECT_NE(nullptr, NodeOfUser(m_bob));
    ConfirmWhenShown("Confirm Delete User", IDOK);
    Command(ID_PHONE_DELETE);
    EXPECT_EQ(nullptr, FindNodeById(&g_addressRoot, 2002));
    EXPECT_EQ(nullptr, FindContactByUin(2002));
    m_bob = nullptr;
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
}

TEST_F(AddressBookWindow, MovesKeepTheCoresTreeAndRefuseAFolderIntoItself)
{
    Open();
    Select(&g_addressRoot);
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* outer = m_tree->GetSelectedNode();
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* inner = m_tree->GetSelectedNode();
    ASSERT_EQ(outer, inner->m_parent);

    // A folder onto its own subfolder, or onto itself, is refused.
    EXPECT_FALSE(m_tree->MoveNode(outer, inner));
    EXPECT_FALSE(m_tree->MoveNode(outer, outer));
    EXPECT_FALSE(m_tree->MoveNode(&g_addressRoot, inner));
    EXPECT_EQ(outer, inner->m_parent);

    // A user onto a folder becomes its first child; onto a user, he follows.
    BCAddressNode* carl = NodeOfUser(m_carl);
    EXPECT_TRUE(m_tree->MoveNode(carl, inner));
    EXPECT_EQ(inner->m_firstChild, carl);
    EXPECT_EQ(carl, m_tree->GetSelectedNode());
    BCAddressNode* bob = NodeOfUser(m_bob);
    EXPECT_TRUE(m_tree->MoveNode(bob, carl));
    EXPECT_EQ(carl->m_next, bob);
    EXPECT_EQ(inner, bob->m_parent);
    EXPECT_EQ((Names{"Carl", "Bob"}), ItemNames(m_tree->ItemOf(inner)));

    // A drop from elsewhere moves a user found by his UIN; a folder's id
    // names no user.
    Tree().Expand(m_tree->ItemOf(outer), TVE_EXPAND);
    guidriver::PumpPending();
    POINT onRoot = ScreenPointOf(&g_addressRoot);
    EXPECT_FALSE(m_tree->DropUser(uint32_t(BCPhoneTreeView::RecordOf(outer)->GetId()), onRoot.x, onRoot.y));
    EXPECT_EQ(&g_addressRoot, outer->m_parent);
    EXPECT_TRUE(m_tree->DropUser(2002, onRoot.x, onRoot.y));
    EXPECT_EQ(g_addressRoot.m_firstChild, bob);
    EXPECT_EQ(1, g_addressRoot.m_value);

    // The folder left with one child keeps it; emptied, it collapses.
    EXPECT_TRUE(m_tree->MoveNode(carl, &g_addressRoot));
    EXPECT_EQ(nullptr, inner->m_firstChild);
    EXPECT_EQ(0, inner->m_value);
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
}

TEST_F(AddressBookWindow, SortOrdersOnlyTheRootsChildrenAndTheCoreFollows)
{
    AddUser(LIST_STATE_NOT_LISTED, 4004, "delta");
    AddUser(LIST_STATE_NOT_LISTED, 5005, "alpha");
    Open();
    Select(&g_addressRoot);
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* folder = m_tree->GetSelectedNode();
    BCPhoneTreeView::RecordOf(folder)->SetName("Charlie");
    EXPECT_TRUE(m_tree->MoveNode(NodeOfUser(m_carl), folder));
    EXPECT_TRUE(m_tree->MoveNode(NodeOfUser(m_bob), folder));
    ASSERT_EQ((Names{"Bob", "Carl"}), CoreChildren(folder));

    Command(ID_PHONE_SORT);
    EXPECT_EQ((Names{"alpha", "Charlie", "delta"}), CoreChildren(&g_addressRoot));
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
    // One level: the folder's own children keep their order.
    EXPECT_EQ((Names{"Bob", "Carl"}), CoreChildren(folder));
    // The sibling links agree both ways.
    EXPECT_EQ(nullptr, g_addressRoot.m_firstChild->m_previous);
    EXPECT_EQ(g_addressRoot.m_firstChild, g_addressRoot.m_firstChild->m_next->m_previous);
}

TEST_F(AddressBookWindow, RenamesPassTheFieldCheckAndAreSaved)
{
    Open();
    BCAddressNode* carl = NodeOfUser(m_carl);
    Select(carl);
    struct Case {
        const char* text;
        const char* expected;
        bool refused;
    } cases[] = {{"Charles", "Charles", false}, {"Bad\xFEName", "Charles", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestApp().boxes.clear();
        Command(ID_PHONE_RENAME);
        HWND edit = Tree().GetEditControl();
        ASSERT_NE(nullptr, edit);
        ::SetWindowTextA(edit, c.text);
        ::SendMessageA(m_tree->m_hWnd, TVM_ENDEDITLABELNOW, FALSE, 0);
        guidriver::PumpPending();
        EXPECT_STREQ(c.expected, m_carl->GetName());
        EXPECT_EQ(c.refused, !TestApp().boxes.empty());
    }
    // The new alias was stored with the user's record.
    BCContact stored;
    ASSERT_TRUE(g_userDatabase.BeginRead());
    bool found = false;
    for (BCIndexEntry* entry = g_userDatabase.GetIndex().GetFirst(); entry && !found; entry = entry->Next())
        if (entry->key == 3003)
            found = g_userDatabase.ReadObject(entry, &stored);
    g_userDatabase.EndRead();
    ASSERT_TRUE(found);
    EXPECT_STREQ("Charles", stored.GetName());
}

TEST_F(AddressBookWindow, ExportThenImportGivesTheSameTree)
{
    OpenTestFrame();
    std::string file = m_dir + "\\book.kab";
    m_testFrame->answer = file;
    m_testFrame->Export();
    EXPECT_TRUE(TestApp().boxes.empty());
    Names shown = ItemNames(RootItem());

    // Known users are not taken twice.
    m_testFrame->Import();
    EXPECT_TRUE(TestApp().boxes.empty());
    EXPECT_EQ(shown, ItemNames(RootItem()));
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));

    // A user deleted since comes back from the file, at the top.
    Select(NodeOfUser(m_carl));
    ConfirmWhenShown("Confirm Delete User", IDOK);
    Command(ID_PHONE_DELETE);
    m_carl = nullptr;
    ASSERT_EQ(nullptr, FindOtherUser(3003));
    m_testFrame->Import();
    ASSERT_NE(nullptr, FindOtherUser(3003));
    EXPECT_EQ(FindNodeByItem(&g_addressRoot, FindOtherUser(3003)), g_addressRoot.m_firstChild);
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
    EXPECT_EQ(shown.size(), ItemNames(RootItem()).size());

    // Failures: the stop box, the tree unchanged.
    m_testFrame->answer = m_dir + "\\missing.kab";
    m_testFrame->Import();
    ASSERT_EQ(1u, TestApp().boxes.size());
    EXPECT_EQ("Can't read Address Book file.", TestApp().boxes[0].text);
    EXPECT_EQ("Kiv File Input Error", TestApp().boxes[0].caption);
    EXPECT_EQ(UINT(MB_ICONSTOP), TestApp().boxes[0].type & MB_ICONMASK);
    m_testFrame->answer = m_dir + "\\no such folder\\book.kab";
    m_testFrame->Export();
    ASSERT_EQ(2u, TestApp().boxes.size());
    EXPECT_EQ("Can't write Address Book file.", TestApp().boxes[1].text);
    EXPECT_EQ("Kiv File Output Error", TestApp().boxes[1].caption);
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
}

TEST_F(AddressBookWindow, AClosingWhileTheQuestionIsOpenWaitsForItAndDeletesNothing)
{
    Open();
    Select(NodeOfUser(m_bob));
    HWND frame = m_window;
    guidriver::RunWhenShown("Confirm Delete User", [frame](HWND) { ::PostMessageA(frame, B_MSG_CLOSE_WINDOW, 0, 0); });
    Command(ID_PHONE_DELETE);
    guidriver::PumpUntil([frame] { return !::IsWindow(frame); }, 5000);
    EXPECT_FALSE(::IsWindow(frame));
    m_frame = nullptr;
    EXPECT_FALSE(g_owner->m_windows.ContainsKey(KIND_ADDRESS_BOOK));
    // The question was closed unanswered: Bob stays a contact.
    EXPECT_EQ(m_bob, FindContactByUin(2002));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_dir + "\\5150ph.idx").c_str()));
}

TEST_F(AddressBookWindow, ThePositionIsKeptUnderTheOwnerAndOnlyOnTheScreen)
{
    SetOwnerKey(5150);
    DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    struct Case {
        DWORD stored;
        POINT expected;
    } cases[] = {{(77u << 16) | 123u, {123, 77}}, {(77u << 16) | 5000u, {0, 0}}, {(5000u << 16) | 10u, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Phone", c.stored);
        Open();
        CRect rect;
        ::GetWindowRect(m_window, &rect);
        EXPECT_EQ(c.expected.x, rect.left);
        EXPECT_EQ(c.expected.y, rect.top);
        EXPECT_EQ(800, rect.Width()) << "the size stays";
        // The close box saves where the window is now.
        ::SetWindowPos(m_window, nullptr, 31, 42, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SendMessageA(m_window, WM_CLOSE, 0, 0);
        guidriver::PumpUntil([this] { return !::IsWindow(m_window); }, 5000);
        m_frame = nullptr;
        DWORD saved = 0;
        ASSERT_TRUE(ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Phone", &saved));
        EXPECT_EQ((42u << 16) | 31u, saved);
    }
    DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    g_ownerKey[0] = 0;
}

TEST_F(AddressBookWindow, ABookClearedUnderTheWindowIsLetGoAndNotSavedOverByItsClose)
{
    Open();
    Select(NodeOfUser(m_carl));
    ASSERT_GT(Tree().GetCount(), 0u);
    // Another owner signing in clears the book while the close request
    // is still on its way.
    g_owner->m_windows.ForgetByKey(KIND_ADDRESS_BOOK);
    ClearAddressBook();
    EXPECT_EQ(0u, Tree().GetCount());
    EXPECT_EQ(nullptr, m_frame->GetDetails()->GetUser());
    ::RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // A notice for a node now gone changes nothing.
    ::SendMessageA(m_window, BC_MSG_ADDRESS_USER_MOVED, 0, 0);
    ::PostMessageA(m_window, B_MSG_CLOSE_WINDOW, 0, 0);
    guidriver::PumpUntil([this] { return !::IsWindow(m_window); }, 5000);
    EXPECT_FALSE(::IsWindow(m_window));
    m_frame = nullptr;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_dir + "\\5150ph.idx").c_str()))
        << "the close wrote no tree";
    m_carl = nullptr;
}

TEST_F(AddressBookWindow, ClosingSavesTheTreeAndTheNextOpeningShowsItAgain)
{
    Open();
    Select(NodeOfUser(m_carl));
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* folder = m_tree->GetSelectedNode();
    EXPECT_TRUE(m_tree->MoveNode(NodeOfUser(m_bob), folder));
    Names shown = CoreChildren(&g_addressRoot);

    // The close box leaves the owner's list, which closes the window.
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    guidriver::PumpUntil([this] { return !::IsWindow(m_window); }, 5000);
    EXPECT_FALSE(::IsWindow(m_window));
    EXPECT_FALSE(g_owner->m_windows.ContainsKey(KIND_ADDRESS_BOOK));
    EXPECT_EQ(0, g_addressFolders.GetCount());
    EXPECT_EQ(nullptr, g_addressRoot.m_firstChild);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_dir + "\\5150ph.idx").c_str()));
    m_frame = nullptr;

    Open();
    EXPECT_EQ(shown, CoreChildren(&g_addressRoot));
    EXPECT_EQ(shown, ItemNames(RootItem()));
    BCAddressNode* again = FindNodeById(&g_addressRoot, FIRST_FOLDER_ID);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ((Names{"Bob"}), CoreChildren(again));
    EXPECT_EQ((Names{"Bob"}), ItemNames(m_tree->ItemOf(again)));

    // A user the core deletes leaves the tree and the details at once.
    Select(NodeOfUser(m_carl));
    RemoveOtherUser(m_carl, 1);
    delete m_carl;
    m_carl = nullptr;
    EXPECT_EQ(nullptr, m_frame->GetDetails()->GetUser());
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
    EXPECT_EQ(shown.size() - 1, ItemNames(RootItem()).size());
}

// A window of another kind that takes the book's drags: the block dropped.
class RecordingDropTarget : public IDropTarget {
public:
    std::string dropped;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        *out = id == IID_IUnknown || id == IID_IDropTarget ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC format = {CLIPFORMAT(GetUserDragFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            if (const char* bytes = static_cast<const char*>(::GlobalLock(medium.hGlobal))) {
                dropped.assign(bytes, ::GlobalSize(medium.hGlobal));
                ::GlobalUnlock(medium.hGlobal);
            }
            ::ReleaseStgMedium(&medium);
        }
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

// The menus' question about the link, answered as the program answers it.
class LinkMenuFacts : public BCMenuFacts {
public:
    bool IsBrowserLinkAvailable() override { return g_browser != nullptr; }
};

// The right button selects the item under it and opens its menu, every
// entry drawn: a user outside the contact list is offered "Add to Contact
// List", a contact not; the root's Delete is greyed, another folder's not.
// A chosen entry runs its command on the tree.
TEST_F(AddressBookWindow, RightClickMenusAreDrawnAndTheirChoicesRun)
{
    Open();
    ASSERT_TRUE(guidriver::BringToForeground(m_window));
    Tree().Expand(RootItem(), TVE_EXPAND);
    guidriver::PumpUntilQuiet(200);

    // A user outside the list: New Folder from his menu goes right after him.
    BCAddressNode* carl = NodeOfUser(m_carl);
    MenuSeen menu = RightClickAndChoose(carl, ID_PHONE_ITEM_NEW_FOLDER, "addressbook_menu_user");
    EXPECT_TRUE(menu.drawn);
    EXPECT_TRUE(menu.chosen);
    ASSERT_FALSE(menu.ids.empty());
    EXPECT_EQ(UINT(ID_PHONE_ADD_TO_LIST), menu.ids[0]);
    EXPECT_EQ((std::vector<UINT>{ID_PHONE_EMAIL, ID_PHONE_HOMEPAGE}), menu.greyed) << "no addresses, no link";
    BCAddressNode* folder = m_tree->GetSelectedNode();
    ASSERT_NE(nullptr, folder);
    EXPECT_TRUE(BCPhoneTreeView::IsFolder(folder));
    EXPECT_EQ(carl, folder->m_previous);

    // A contact: no Add; Rename starts editing his label.
    BCAddressNode* bob = NodeOfUser(m_bob);
    menu = RightClickAndChoose(bob, ID_PHONE_RENAME);
    EXPECT_EQ(bob, m_tree->GetSelectedNode()) << "the right button selects";
    EXPECT_EQ(menu.ids.end(), std::find(menu.ids.begin(), menu.ids.end(), UINT(ID_PHONE_ADD_TO_LIST)));
    ASSERT_NE(nullptr, Tree().GetEditControl());
    ::SendMessageA(m_tree->m_hWnd, TVM_ENDEDITLABELNOW, TRUE, 0);
    guidriver::PumpPending();
    EXPECT_STREQ("Bob", m_bob->GetName());

    // The root's menu: Delete greyed; closed, it does nothing.
    Names before = CoreChildren(&g_addressRoot);
    menu = RightClickAndChoose(&g_addressRoot, 0, "addressbook_menu_folder");
    EXPECT_TRUE(menu.drawn);
    EXPECT_EQ((std::vector<UINT>{ID_PHONE_ITEM_NEW_FOLDER, ID_PHONE_RENAME, ID_PHONE_DELETE}), menu.ids);
    EXPECT_EQ((std::vector<UINT>{ID_PHONE_DELETE}), menu.greyed);
    EXPECT_EQ(&g_addressRoot, m_tree->GetSelectedNode());
    EXPECT_EQ(before, CoreChildren(&g_addressRoot));

    // Another folder's Delete asks, and deletes it.
    ConfirmOnTimer("Confirm Delete Folder", IDOK);
    menu = RightClickAndChoose(folder, ID_PHONE_DELETE);
    EXPECT_TRUE(menu.greyed.empty());
    EXPECT_EQ(nullptr, FindNodeById(&g_addressRoot, FIRST_FOLDER_ID));
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
}

// Real OLE drags with the mouse: inside the book a user dropped on a
// folder becomes its first child; out of the book the block carries his
// UIN, state and name, and the book keeps him where he was; from another
// program's drag a user's block dropped on a folder moves the user with
// that UIN there.
TEST_F(AddressBookWindow, RealDragsMoveUsersInsideAndCarryThemOut)
{
    Open();
    Select(&g_addressRoot);
    Command(ID_PHONE_NEW_FOLDER);
    BCAddressNode* folder = m_tree->GetSelectedNode();
    ASSERT_NE(nullptr, folder);
    ASSERT_TRUE(guidriver::BringToForeground(m_window));
    guidriver::PumpUntilQuiet(200);

    BCAddressNode* carl = NodeOfUser(m_carl);
    DragNode(carl, ScreenPointOf(folder), "addressbook_drag");
    EXPECT_EQ(folder, carl->m_parent);
    EXPECT_EQ(folder->m_firstChild, carl);
    EXPECT_EQ(carl, m_tree->GetSelectedNode());
    EXPECT_EQ((Names{"Carl"}), ItemNames(m_tree->ItemOf(folder)));

    // Out, onto a window beside the book.
    RECT frame{};
    ::GetWindowRect(m_window, &frame);
    int x = std::min(int(frame.right) + 20, ::GetSystemMetrics(SM_CXSCREEN) - 160), y = frame.top + 60;
    HWND other = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_BORDER | SS_NOTIFY, x, y,
                                   150, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, other);
    RecordingDropTarget target;
    ASSERT_EQ(S_OK, ::RegisterDragDrop(other, &target));
    guidriver::PumpUntilQuiet(200);
    BCAddressNode* bob = NodeOfUser(m_bob);
    BCAddressNode* bobsParent = bob->m_parent;
    BCAddressNode* bobsPrevious = bob->m_previous;
    DragNode(bob, POINT{x + 75, y + 75});
    ASSERT_GE(target.dropped.size(), 12u) << "dropped outside the book";
    uint32_t uin = 0, state = 0;
    memcpy(&uin, target.dropped.data(), 4);
    memcpy(&state, target.dropped.data() + 4, 4);
    EXPECT_EQ(2002u, uin);
    EXPECT_EQ(uint32_t(LIST_STATE_OFFLINE), state);
    EXPECT_STREQ("Bob", target.dropped.c_str() + 8);
    EXPECT_EQ(bobsParent, bob->m_parent) << "the book keeps him";
    EXPECT_EQ(bobsPrevious, bob->m_previous);

    // In, from a drag that began on the other window.
    ::RevokeDragDrop(other);
    COleDataSource source;
    source.CacheGlobalData(CLIPFORMAT(GetUserDragFormat()), MakeUserBlock(2002, LIST_STATE_OFFLINE, "Bob"));
    POINT start = {x + 75, y + 75};
    guidriver::SendMouseMove(start);
    guidriver::SendMouseDown(start);
    ASSERT_TRUE(guidriver::PumpUntil([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 3000));
    StepRealDrag(start, ScreenPointOf(folder), [] { return true; });
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    guidriver::PumpUntil([this] { return *m_dragOver; }, 6000);
    guidriver::PumpUntilQuiet(200);
    ::DestroyWindow(other);
    EXPECT_EQ(folder, bob->m_parent);
    EXPECT_EQ(folder->m_firstChild, bob);
    EXPECT_EQ((Names{"Bob", "Carl"}), ItemNames(m_tree->ItemOf(folder)));
    EXPECT_EQ(CoreChildren(&g_addressRoot), ItemNames(RootItem()));
}

// Home page and e-mail go through the program's browser link: an address
// that its check passes reaches the browser (the DDE stand-in) or the
// system's mail program (the logger), chosen from the user's menu, whose
// two entries the link enables; a file address or two words start nothing.
TEST_F(AddressBookWindow, HomePageAndEmailGoThroughTheBrowserLink)
{
    BCDDEServer dde;
    ASSERT_TRUE(dde.Create("KivAddressBookTest"));
    TempFile browserLog("book_browser"), launchLog("book_launch");
    BrowserStandIn browser(browserLog.Path());
    ASSERT_TRUE(browser.Running());
    ::SetEnvironmentVariableA("KIV_LAUNCH_LOG", launchLog.Path());
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string logger = self;
    logger = "\"" + logger.substr(0, logger.find_last_of('\\') + 1) + "launch_logger.exe\"";
    {
        ClassValue application("http\\shell\\open\\ddeexec\\Application", "IExplore");
        ClassValue mailer("mailto\\shell\\open\\command", logger + " %1");
        InstallSignInLinks();
        LinkMenuFacts facts;
        SetMenuFacts(&facts);
        StartBrowserLink(&dde);
        EXPECT_NE(nullptr, g_browser);
        m_carl->SetHomePage("kiv.test/carl");
        m_carl->SetEmail("carl@kiv.test");
        m_bob->SetHomePage("file:///C:/windows/system32/calc.exe");
        m_bob->SetEmail("bob bee@kiv.test");
        Open();
        ASSERT_TRUE(guidriver::BringToForeground(m_window));
        Tree().Expand(RootItem(), TVE_EXPAND);
        guidriver::PumpUntilQuiet(200);

        // The refused ones first: once the good ones arrived, nothing else did.
        Select(NodeOfUser(m_bob));
        Command(ID_PHONE_HOMEPAGE);
        Command(ID_PHONE_EMAIL);
        MenuSeen menu = RightClickAndChoose(NodeOfUser(m_carl), ID_PHONE_HOMEPAGE);
        EXPECT_TRUE(menu.greyed.empty());
        EXPECT_TRUE(menu.chosen);
        RightClickAndChoose(NodeOfUser(m_carl), ID_PHONE_EMAIL);
        guidriver::PumpUntil([&] { return launchLog.Read().find("\nend\n") != std::string::npos; }, 10000);
        EXPECT_EQ("WWW_OpenURL|http://kiv.test/carl,,0xFFFFFFFF,\n", browser.Log());
        const std::string launched = launchLog.Read();
        EXPECT_NE(std::string::npos, launched.find("\"mailto:carl@kiv.test\"\n")) << launched;
        EXPECT_EQ(launched.find("\nend\n"), launched.rfind("\nend\n")) << "one start only: " << launched;
        EXPECT_EQ(std::string::npos, launched.find("bee")) << launched;
        EndBrowserLink();
        SetMenuFacts(nullptr);
        SetCoreLinks(nullptr);
    }
    ::SetEnvironmentVariableA("KIV_LAUNCH_LOG", nullptr);
    dde.Shutdown();
}

// The connection error boxes, recorded instead of shown.
class RecordingErrors : public BCCoreWindows {
public:
    std::vector<std::string> shown;
    void ShowError(const char* text, const char*, CWnd*) override { shown.push_back(text ? text : ""); }
};

// Add to Contact List against Hubrin: a user whose authorization mode says
// so is fetched first through the client's session. One who lets everybody
// add him joins the contact list under his fetched name, with the notice;
// one who asks for authorization is not added, and the notice says so; a
// user the server does not know gets the error and nothing more.
TEST_F(AddressBookWindow, AddToContactListFetchesTheUserFromHubrinFirst)
{
    ASSERT_TRUE(BindClientWinsock());
    RunningHubrin hubrin;
    std::string problem;
    ASSERT_TRUE(hubrin.Start(&problem, {{3003, "Carla", 1}, {3004, "Dora", 0}})) << problem;
    LiveSession session;
    ASSERT_TRUE(session.SignIn(hubrin.Port()));
    RecordingErrors errors;
    SetCoreWindows(&errors);
    InstallDialogWindowMakers();
    g_connectionState = CONNECTION_ONLINE;
    BCContact* dora = AddUser(LIST_STATE_NOT_LISTED, 3004, "dora?");
    BCContact* ghost = AddUser(LIST_STATE_NOT_LISTED, 3999, "ghost");
    Open();

    struct Case {
        BCContact* user;
        const char* nick;
        bool added;
        const char* notice;
    } cases[] = {
        {m_carl, "Carla", true, "Add User To Contact List"},
        {dora, "Dora", false, "Privacy - User's authorization is required"},
        {ghost, "ghost", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        c.user->m_authorization = AUTH_NONE;
        errors.shown.clear();
        // A fetch left without an answer is closed after about ten seconds.
        m_commandDone = false;
        guidriver::RunOnTimer([this, ticks = 0]() mutable -> bool {
            HWND fetch = guidriver::FindTopWindow("#32770", "Retrieving User Details");
            if (fetch && ++ticks > 200)
                ::PostMessageA(fetch, WM_CLOSE, 0, 0);
            return m_commandDone;
        });
        Select(NodeOfUser(c.user));
        Command(ID_PHONE_ADD_TO_LIST);
        m_commandDone = true;
        guidriver::PumpUntilQuiet(300);
        EXPECT_STREQ(c.nick, c.user->m_nick) << "the server's name";
        EXPECT_EQ(c.added, FindContactByUin(c.user->GetUin()) == c.user);
        EXPECT_EQ(c.added ? LIST_STATE_OFFLINE : LIST_STATE_NOT_LISTED, c.user->GetState());
        HWND notice = c.notice ? guidriver::FindTopWindow("#32770", c.notice) : nullptr;
        EXPECT_EQ(c.notice != nullptr, notice != nullptr);
        EXPECT_EQ(c.notice ? 0u : 1u, errors.shown.size());
        if (c.added)
            guidriver::CaptureScreenshot(notice, "addressbook_added");
        if (notice)
            ::SendMessageA(notice, WM_CLOSE, 0, 0);
        guidriver::PumpPending();
    }
    g_connectionState = CONNECTION_OFFLINE;
    SetCoreWindows(nullptr);
}

} // namespace
