// The address book window on a real display, opened through the openers
// table on an owner's user records: the tree built from the contacts and
// the other users, new folders, delete, moves, sort, rename, export and
// import, and the close that saves the tree.
#include "AddressBook.h"
#include "AddressBookIds.h"
#include "AddressBookOpeners.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCPhoneDetailsView.h"
#include "BCPhoneFrame.h"
#include "BCPhoneTreeView.h"
#include "BCUserInfoDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "GuiDriver.h"
#include "OwnerEventFiles.h"
#include "RecordKeys.h"
#include "Registry.h"
#include "SharedGdiResources.h"
#include "TestApp.h"
#include "UserInfoDialogIds.h"
#include <gtest/gtest.h>
#include <cstdio>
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

    std::string m_dir;
    BCContact* m_bob = nullptr;
    BCContact* m_carl = nullptr;
    BCPhoneFrame* m_frame = nullptr;
    TestPhoneFrame* m_testFrame = nullptr;
    HWND m_window = nullptr;
    BCPhoneTreeView* m_tree = nullptr;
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

} // namespace
