// The address book's tree: items mirror the core's nodes; each command
// changes the core's tree first and the items after, and items always go
// before the core frees their nodes (their callbacks read the nodes).
#include "BCPhoneTreeView.h"

#include "AddressBook.h"
#include "AddressBookIds.h"
#include "BCConfirmDeleteDialog.h"
#include "BCContact.h"
#include "BCFetchDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "DragFormats.h"
#include "Openers.h"
#include "ProgramMenus.h"
#include "SharedGdiResources.h"
#include "Validation.h"
#include <cstring>
#include <vector>

namespace {

// Shows the address nodes as tree items and carries out the commands that add, move, sort, rename
// and delete them. An item carries its node as lParam and m_items leads from the node back to the
// item; OnDeleteItem keeps that map current. Names and images are asked for through OnGetDispInfo,
// so a changed record needs only a redraw. A node's m_value holds whether it is open. Selection
// changes go to the frame, which updates the details pane. Dialogs run through m_subDialog, and
// FinishChild has to follow them.
constexpr int IMAGE_FOLDER_OPEN = 49;
constexpr int IMAGE_FOLDER_CLOSED = 48;
constexpr int IMAGE_OTHER_USER = 11;
constexpr int IMAGE_USER = 47;
constexpr int32_t KIND_CONFIRM_DELETE = 2014;
constexpr int32_t KIND_FETCH_DETAILS = 2009;
// The longest name a rename takes.
constexpr int NAME_LIMIT = 255;

const char* NameOf(const BCListItem* record)
{
    const char* name = record ? record->GetName() : nullptr;
    return name ? name : "";
}

int CALLBACK CompareNames(LPARAM first, LPARAM second, LPARAM)
{
    // Case is ignored, and a record without a name counts as empty text and sorts first: "",
    // "anna", "Bob", "carl".
    return _stricmp(NameOf(BCPhoneTreeView::RecordOf(reinterpret_cast<BCAddressNode*>(first))),
                    NameOf(BCPhoneTreeView::RecordOf(reinterpret_cast<BCAddressNode*>(second))));
}

bool IsBelow(const BCAddressNode* node, const BCAddressNode* ancestor)
{
    // The walk starts at the node itself, so a node counts as below itself and MoveNode also
    // refuses a drop onto the dragged item.
    for (; node; node = node->m_parent)
        if (node == ancestor)
            return true;
    return false;
}

BCAddressNode* FindUserNode(BCAddressNode* node, uint32_t uin)
{
    // Searches depth first, so if a UIN occurs twice the earlier node is returned. The kind is
    // checked before the cast because folders are in the same tree. The starting node itself is
    // not tested.
    for (BCAddressNode* child = node->m_firstChild; child; child = child->m_next) {
        if (child->m_item && child->m_item->GetKind() == LIST_KIND_USER
            && static_cast<BCContact*>(child->m_item)->GetUin() == uin)
            return child;
        if (BCAddressNode* found = FindUserNode(child, uin))
            return found;
    }
    return nullptr;
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

// --- drop target

int BCPhoneDropTarget::OnDropUser(CWnd*, uint32_t uin, int32_t, const char*, int x, int y)
{
    return m_tree->DropUser(uin, x, y) ? 1 : 0;
}

// A point over no item removes the highlight and answers -1.
int BCPhoneDropTarget::OnDragOverUser(CWnd*, int32_t, int x, int y) { return m_tree->HighlightAt(x, y) ? 0 : -1; }

void BCPhoneDropTarget::OnLeave(CWnd*) { m_tree->GetTreeCtrl().SelectDropTarget(nullptr); }

// --- the view

BEGIN_MESSAGE_MAP(BCPhoneTreeView, CTreeView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_NOTIFY_REFLECT(TVN_GETDISPINFOA, OnGetDispInfo)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDA, OnSelChanged)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDA, OnItemExpanded)
    ON_NOTIFY_REFLECT(TVN_DELETEITEMA, OnDeleteItem)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAGA, OnBeginDrag)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
    ON_COMMAND(ID_PHONE_NEW_FOLDER, OnNewFolder)
    ON_COMMAND(ID_PHONE_ITEM_NEW_FOLDER, OnNewFolder)
    ON_COMMAND(ID_PHONE_SORT, OnSort)
    ON_COMMAND(ID_PHONE_DELETE, OnDelete)
    ON_COMMAND(ID_PHONE_RENAME, OnRename)
    ON_COMMAND(ID_PHONE_ADD_TO_LIST, OnAddToContactList)
    ON_COMMAND(ID_PHONE_HOMEPAGE, OnHomePage)
    ON_COMMAND(ID_PHONE_EMAIL, OnEmail)
END_MESSAGE_MAP()

BCPhoneTreeView::BCPhoneTreeView() : m_dropTarget(this) {}

BCPhoneTreeView::~BCPhoneTreeView() = default;

BOOL BCPhoneTreeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS;
    return CTreeView::PreCreateWindow(cs);
}

int BCPhoneTreeView::OnCreate(LPCREATESTRUCT create)
{
    if (CTreeView::OnCreate(create) == -1)
        return -1;
    if (CImageList* images = GetSharedImageList()) {
        GetTreeCtrl().SetImageList(images, TVSIL_NORMAL);
        GetTreeCtrl().SetImageList(images, TVSIL_STATE);
    }
    m_dropTarget.Register(this);
    return 0;
}

void BCPhoneTreeView::OnDestroy()
{
    m_dropTarget.Revoke();
    // Done while the control still has its window, since RemoveAllItems can delete items only
    // through a live m_hWnd.
    RemoveAllItems();
    CTreeView::OnDestroy();
}

BCListItem* BCPhoneTreeView::RecordOf(const BCAddressNode* node)
{
    if (!node)
        return nullptr;
    // A root without a record of its own stands for g_rootFolder. Any other node without a record
    // gives null, which callers have to test for.
    return node->m_item ? node->m_item : node->m_parent ? nullptr : g_rootFolder;
}

bool BCPhoneTreeView::IsFolder(const BCAddressNode* node)
{
    BCListItem* record = RecordOf(node);
    // The node must not be null here, although RecordOf accepts that. The root counts as a folder
    // whatever its record is.
    return !node->m_parent || (record && record->GetKind() == LIST_KIND_GROUP);
}

HTREEITEM BCPhoneTreeView::ItemOf(const BCAddressNode* node) const
{
    auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

BCAddressNode* BCPhoneTreeView::NodeOf(HTREEITEM item) const
{
    return item ? reinterpret_cast<BCAddressNode*>(GetTreeCtrl().GetItemData(item)) : nullptr;
}

BCAddressNode* BCPhoneTreeView::GetSelectedNode() const { return NodeOf(GetTreeCtrl().GetSelectedItem()); }

void BCPhoneTreeView::SelectNode(BCAddressNode* node)
{
    if (HTREEITEM item = ItemOf(node))
        GetTreeCtrl().SelectItem(item);
}

BCContact* BCPhoneTreeView::SelectedUser() const
{
    BCAddressNode* node = GetSelectedNode();
    // With folders ruled out the record is cast to a contact, so an entry that is not a group has
    // to be a user.
    if (!node || IsFolder(node) || !node->m_item)
        return nullptr;
    return static_cast<BCContact*>(node->m_item);
}

// --- the core's messages

HTREEITEM BCPhoneTreeView::InsertItemFor(BCAddressNode* node)
{
    HTREEITEM parent = node->m_parent ? ItemOf(node->m_parent) : TVI_ROOT;
    // A node whose parent is not shown is left out; it appears with its branch when the parent is
    // inserted.
    if (!parent)
        return nullptr;
    // The item goes right after its shown predecessor, or first if there is none. Children are
    // inserted along m_next, so each one finds the item before it already in place.
    HTREEITEM after = node->m_previous ? ItemOf(node->m_previous) : nullptr;
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after ? after : TVI_FIRST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = LPSTR_TEXTCALLBACKA;
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    HTREEITEM item = GetTreeCtrl().InsertItem(&insert);
    if (!item)
        return nullptr;
    // Entered before the children are inserted, because each of them looks up this item as its
    // parent.
    m_items[node] = item;
    for (BCAddressNode* child = node->m_firstChild; child; child = child->m_next)
        InsertItemFor(child);
    // Expanding waits for the children, as the control does not expand an item that has none.
    if (node->m_value && node->m_firstChild)
        GetTreeCtrl().Expand(item, TVE_EXPAND);
    return item;
}

void BCPhoneTreeView::InsertNode(BCAddressNode* node)
{
    if (!node)
        return;
    // A node that is already shown is removed with its branch and built again, so a repeated
    // message does not double the items.
    if (HTREEITEM old = ItemOf(node))
        GetTreeCtrl().DeleteItem(old);
    HTREEITEM item = InsertItemFor(node);
    if (!item)
        return;
    // The root is selected as it appears. Other nodes are revealed only if their folder is marked
    // open; the expanding is asked for again because a folder that was empty had nothing to
    // expand.
    if (!node->m_parent)
        GetTreeCtrl().SelectItem(item);
    else if (node->m_parent->m_value)
        ExpandNode(node->m_parent);
}

void BCPhoneTreeView::NodeDeleted(BCAddressNode* node)
{
    HTREEITEM item = ItemOf(node);
    if (!node || !item)
        return;
    // Read first, because the node may be gone by the time CollapseIfEmpty needs its parent.
    BCAddressNode* parent = node->m_parent;
    GetTreeCtrl().DeleteItem(item);
    // The core frees the user but keeps his node: it would point at him.
    if (parent) {
        UnlinkAddressNode(node);
        delete node;
    }
    CollapseIfEmpty(parent);
}

void BCPhoneTreeView::RedrawNode(BCAddressNode* node)
{
    HTREEITEM item = ItemOf(node);
    if (!item)
        return;
    // The message takes the item in the rectangle's place.
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);
    // FALSE asks for the whole line, not just the text. The call fails for an item that is not
    // visible, and then there is nothing to repaint.
    if (::SendMessageA(m_hWnd, TVM_GETITEMRECT, FALSE, (LPARAM)&rect))
        InvalidateRect(&rect);
}

void BCPhoneTreeView::RemoveAllItems()
{
    if (m_hWnd)
        GetTreeCtrl().DeleteAllItems();
    // Also covers a view without a window, where no delete notification empties the map.
    m_items.clear();
}

void BCPhoneTreeView::ExpandNode(BCAddressNode* node)
{
    // Marked even if the node has no item yet, so that InsertItemFor can open it later.
    node->m_value = 1;
    if (HTREEITEM item = ItemOf(node))
        GetTreeCtrl().Expand(item, TVE_EXPAND);
}

void BCPhoneTreeView::CollapseIfEmpty(BCAddressNode* parent)
{
    if (!parent || parent->m_firstChild)
        return;
    // An emptied folder is marked closed, which changes its image and keeps InsertNode from
    // opening it for the next node that arrives.
    parent->m_value = 0;
    if (HTREEITEM item = ItemOf(parent)) {
        GetTreeCtrl().Expand(item, TVE_COLLAPSE);
        RedrawNode(parent);
    }
}

// --- notifications

void BCPhoneTreeView::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
    auto* node = reinterpret_cast<BCAddressNode*>(info->item.lParam);
    *result = 0;
    if (!node)
        return;
    BCListItem* record = RecordOf(node);
    // The copy is cut to the control's buffer and always ends with a zero: a cchTextMax of 260
    // leaves room for 259 characters.
    if ((info->item.mask & TVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0)
        lstrcpynA(info->item.pszText, NameOf(record), info->item.cchTextMax);
    int image = IMAGE_USER;
    if (IsFolder(node))
        image = node->m_value ? IMAGE_FOLDER_OPEN : IMAGE_FOLDER_CLOSED;
    else if (record && record->GetState() == LIST_STATE_NOT_LISTED)
        image = IMAGE_OTHER_USER;
    if (info->item.mask & TVIF_IMAGE)
        info->item.iImage = image;
    if (info->item.mask & TVIF_SELECTEDIMAGE)
        info->item.iSelectedImage = image;
}

void BCPhoneTreeView::OnSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    // Sent, not posted: the form has changed before the selection goes on, and no contact pointer
    // waits in the queue while the user might be deleted.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(BC_MSG_ADDRESS_SHOW_USER, 0, reinterpret_cast<LPARAM>(SelectedUser()));
}

void BCPhoneTreeView::OnItemExpanded(NMHDR* header, LRESULT* result)
{
    auto* tree = reinterpret_cast<NMTREEVIEWA*>(header);
    *result = 0;
    if (BCAddressNode* node = reinterpret_cast<BCAddressNode*>(tree->itemNew.lParam)) {
        // TVE_COLLAPSE is 1 and TVE_EXPAND is 2, so a collapse gives 0 and an expand gives 1.
        node->m_value = (tree->action & TVE_EXPAND) ? 1 : 0;
        RedrawNode(node);
    }
}

void BCPhoneTreeView::OnDeleteItem(NMHDR* header, LRESULT* result)
{
    auto* tree = reinterpret_cast<NMTREEVIEWA*>(header);
    *result = 0;
    auto* node = reinterpret_cast<BCAddressNode*>(tree->itemOld.lParam);
    auto found = m_items.find(node);
    // The node serves only as a key here and is not read. Comparing the handles protects a newer
    // entry: if the node has since been given another item, the end of the old one must not erase
    // it.
    if (found != m_items.end() && found->second == tree->itemOld.hItem)
        m_items.erase(found);
    // A node whose item goes during a drag is no longer offered to DropUser. MoveNode passes
    // through here as well, but works on its own copy of the pointer.
    if (node == m_dragNode)
        m_dragNode = nullptr;
}

void BCPhoneTreeView::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
    BCListItem* record = RecordOf(reinterpret_cast<BCAddressNode*>(info->item.lParam));
    *result = record ? FALSE : TRUE;
    if (record)
        if (HWND edit = GetTreeCtrl().GetEditControl())
            ::SendMessageA(edit, EM_LIMITTEXT, NAME_LIMIT, 0);
}

void BCPhoneTreeView::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
    auto* node = reinterpret_cast<BCAddressNode*>(info->item.lParam);
    BCListItem* record = RecordOf(node);
    *result = FALSE;
    // The control hands over a null text when the edit was cancelled.
    if (!record || !info->item.pszText)
        return;
    if (!ValidateTextBuffer(info->item.pszText, "Name", NAME_LIMIT, 0, this))
        return;
    // The result stays FALSE, so the control discards the typed text and asks OnGetDispInfo, which
    // reads the name stored here.
    record->SetName(info->item.pszText);
    if (record->GetKind() == LIST_KIND_GROUP) {
        if (g_userDatabase.IsSetUp())
            g_userDatabase.StoreObject(0, record->GetId(), record);
    } else {
        SaveUserRecord(static_cast<BCContact*>(record), 1);
    }
    CoreLinks().RedrawContact(nullptr);
    RedrawNode(node);
}

void BCPhoneTreeView::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_DELETE) {
        // Posted, so that the command with its modal dialog starts after this key message has
        // returned.
        PostMessage(WM_COMMAND, ID_PHONE_DELETE);
        return;
    }
    Default();
}

void BCPhoneTreeView::OnMeasureItem(int, LPMEASUREITEMSTRUCT measure)
{
    if (!MeasureProgramMenuItem(measure))
        Default();
}

void BCPhoneTreeView::OnDrawItem(int, LPDRAWITEMSTRUCT draw)
{
    if (!DrawProgramMenuItem(draw))
        Default();
}

void BCPhoneTreeView::OnRightClick(NMHDR*, LRESULT* result)
{
    *result = 1;
    POINT screen;
    ::GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(&client);
    UINT flags = 0;
    HTREEITEM item = GetTreeCtrl().HitTest(CPoint(client.x, client.y), &flags);
    // Clicks on the lines, the buttons or the space beside the text open no menu.
    if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return;
    // The menu's commands act on the selected node, so the item clicked has to be selected before
    // the menu opens.
    GetTreeCtrl().SelectItem(item);
    BCAddressNode* node = NodeOf(item);
    if (IsFolder(node))
        ShowPhoneFolderMenu(this, screen.x, screen.y, RecordOf(node), node->m_parent != nullptr);
    else
        ShowPhoneEntryMenu(this, screen.x, screen.y, RecordOf(node));
}

// --- drag and drop

void BCPhoneTreeView::OnBeginDrag(NMHDR* header, LRESULT* result)
{
    auto* tree = reinterpret_cast<NMTREEVIEWA*>(header);
    *result = 0;
    auto* node = reinterpret_cast<BCAddressNode*>(tree->itemNew.lParam);
    BCListItem* record = RecordOf(node);
    if (!node || !node->m_parent || !record)
        return;
    // A folder travels under its own id. Inside this tree the id does not matter, as DropUser
    // prefers m_dragNode.
    uint32_t id =
        record->GetKind() == LIST_KIND_USER ? static_cast<BCContact*>(record)->GetUin() : uint32_t(record->GetId());
    HGLOBAL block = MakeUserBlock(id, record->GetState(), NameOf(record));
    if (!block)
        return;
    m_dragSource.Empty();
    // The data source takes over the memory block, and the Empty after the drag releases it.
    m_dragSource.CacheGlobalData((CLIPFORMAT)GetUserDragFormat(), block);
    m_dragNode = node;
    m_dragItem = tree->itemNew.hItem;
    // Returns only after the drop or the cancel, so m_dragNode is set just while a drag from this
    // tree runs. That is how DropUser tells the tree's own drags from those that come from
    // elsewhere.
    m_dragSource.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    m_dragNode = nullptr;
    m_dragItem = nullptr;
    m_dragSource.Empty();
    GetTreeCtrl().SelectDropTarget(nullptr);
}

HTREEITEM BCPhoneTreeView::HighlightAt(int x, int y)
{
    POINT point = {x, y};
    ScreenToClient(&point);
    HTREEITEM item = GetTreeCtrl().HitTest(CPoint(point.x, point.y));
    GetTreeCtrl().SelectDropTarget(item);
    return item;
}

bool BCPhoneTreeView::DropUser(uint32_t uin, int x, int y)
{
    POINT point = {x, y};
    ScreenToClient(&point);
    GetTreeCtrl().SelectDropTarget(nullptr);
    BCAddressNode* target = NodeOf(GetTreeCtrl().HitTest(CPoint(point.x, point.y)));
    // From elsewhere only a user's node is moved, found by his UIN; a folder
    // id could equal no UIN but must never be taken for one.
    BCAddressNode* node = m_dragNode ? m_dragNode : FindUserNode(&g_addressRoot, uin);
    return node && target && MoveNode(node, target);
}

bool BCPhoneTreeView::MoveNode(BCAddressNode* node, BCAddressNode* target)
{
    // The root cannot move, and a folder cannot go into its own branch, which would cut that
    // branch off from the root. Dropping folder A on its child B is refused because IsBelow(B, A)
    // is true.
    if (!node || !target || !node->m_parent || IsBelow(target, node))
        return false;
    BCAddressNode* oldParent = node->m_parent;
    // Deleting the item takes the items of the whole branch with it; InsertItemFor builds them
    // again after the node is linked in its new place.
    if (HTREEITEM old = ItemOf(node))
        GetTreeCtrl().DeleteItem(old);
    UnlinkAddressNode(node);
    // Dropped on the root or a folder, the node goes inside. Dropped on a user, it becomes his
    // sibling and follows him.
    if (!target->m_parent) {
        AttachAddressNode(target, node, nullptr);
        ExpandNode(target);
    } else if (IsFolder(target)) {
        AttachAddressNode(target, node, nullptr);
    } else {
        AttachAddressNode(target->m_parent, node, target);
    }
    InsertItemFor(node);
    if (target->m_parent && IsFolder(target) && target->m_value)
        ExpandNode(target);
    // Checked only once the node is attached again, so a drop back onto its own folder does not
    // close that folder.
    CollapseIfEmpty(oldParent);
    SelectNode(node);
    return true;
}

// --- commands

BCAddressNode* BCPhoneTreeView::NewFolder()
{
    BCGroup* folder = NewAddressFolder();
    BCAddressNode* selected = GetSelectedNode();
    BCAddressNode* node;
    // An open folder takes the new one inside. Beside a closed folder or a user it becomes the
    // next sibling, and with the root or nothing selected it goes under the root.
    if (selected && selected->m_parent) {
        if (IsFolder(selected) && selected->m_value)
            node = AddAddressNode(selected, folder, 0, nullptr);
        else
            node = AddAddressNode(selected->m_parent, folder, 0, selected);
    } else {
        node = AddAddressNode(&g_addressRoot, folder, 0, nullptr);
    }
    // Marked open although it is empty, so it shows the open image and, being selected below,
    // takes the next new folder inside it.
    node->m_value = 1;
    InsertItemFor(node);
    if (!selected || !selected->m_parent)
        ExpandNode(&g_addressRoot);
    else if (node->m_parent == selected)
        ExpandNode(selected);
    SelectNode(node);
    return node;
}

void BCPhoneTreeView::SortRoot()
{
    HTREEITEM rootItem = ItemOf(&g_addressRoot);
    if (!rootItem)
        return;
    TVSORTCB sort{rootItem, CompareNames, 0};
    // Only the root's direct children are sorted, folders and users mixed by name; what lies
    // inside the folders keeps its order.
    GetTreeCtrl().SortChildrenCB(&sort);
    // The core's children follow the order shown, relinked once.
    std::vector<BCAddressNode*> order;
    for (HTREEITEM item = GetTreeCtrl().GetChildItem(rootItem); item; item = GetTreeCtrl().GetNextSiblingItem(item))
        if (BCAddressNode* node = NodeOf(item))
            order.push_back(node);
    // All are unlinked before the first is attached, so old links cannot mix with new ones. If C,
    // A, B becomes A, B, C, then A is attached with no predecessor, B after A and C after B.
    for (BCAddressNode* node : order)
        UnlinkAddressNode(node);
    BCAddressNode* last = nullptr;
    for (BCAddressNode* node : order) {
        AttachAddressNode(&g_addressRoot, node, last);
        last = node;
    }
}

void BCPhoneTreeView::DeleteSelected()
{
    BCAddressNode* node = GetSelectedNode();
    // The root cannot be deleted.
    if (!node || !node->m_parent)
        return;
    bool folder = IsFolder(node);
    CString title = LoadText(folder ? 61367 : 61369), message = LoadText(folder ? 61368 : 61370);
    BCConfirmDeleteRequest request = {folder ? nullptr : static_cast<BCContact*>(node->m_item),
                                      title,
                                      message,
                                      nullptr,
                                      KIND_CONFIRM_DELETE,
                                      0,
                                      this};
    BCConfirmDeleteDialog dialog(request);
    // While the dialog is open the core may delete this very node, and OnNodeDeleted then asks the
    // dialog to close. Only an answer of 1 with no close pending goes on to use the node.
    if (m_subDialog.Run(dialog) == 1 && !m_subDialog.IsClosePending()) {
        // The form lets go of its contact before the node is deleted, so it is not left holding a
        // user who is gone.
        if (CFrameWnd* frame = GetParentFrame())
            frame->SendMessage(BC_MSG_ADDRESS_SHOW_USER, 0, 0);
        BCAddressNode* parent = node->m_parent;
        if (HTREEITEM item = ItemOf(node))
            GetTreeCtrl().DeleteItem(item);
        DeleteAddressNode(node);
        CollapseIfEmpty(parent);
    }
    FinishChild();
}

void BCPhoneTreeView::OnRename()
{
    if (HTREEITEM item = GetTreeCtrl().GetSelectedItem()) {
        // The control has to have the focus before a label can be edited.
        SetFocus();
        GetTreeCtrl().EditLabel(item);
    }
}

void BCPhoneTreeView::OnAddToContactList()
{
    BCContact* user = SelectedUser();
    if (!user)
        return;
    // With AUTH_NONE the user's details are fetched first, and a fetch that is cancelled or fails
    // ends the command without adding him.
    if (user->m_authorization == AUTH_NONE) {
        BCFetchDialog fetch(user, KIND_FETCH_DETAILS, this);
        bool fetched = m_subDialog.Run(fetch) == 1 && !m_subDialog.IsClosePending();
        if (!fetched) {
            FinishChild();
            return;
        }
    }
    AddUserToListInteractive(user, this, nullptr, 0);
    FinishChild();
}

void BCPhoneTreeView::OnHomePage()
{
    // Only through the browser link's address check.
    if (BCContact* user = SelectedUser(); user && user->m_homePage && *user->m_homePage)
        OpenUrlInBrowser(user->m_homePage);
}

void BCPhoneTreeView::OnEmail()
{
    // A selected folder gives no user, and a user with a null or empty address is passed over
    // without a message.
    if (BCContact* user = SelectedUser(); user && user->m_email && *user->m_email)
        CoreLinks().OpenMailer(user->m_email);
}

void BCPhoneTreeView::FinishChild()
{
    // Takes up a close that OnCloseRequest put off while a dialog was open. It is posted so that
    // the calling command can return before the frame and this view are destroyed.
    if (m_subDialog.IsClosePending())
        if (CFrameWnd* frame = GetParentFrame())
            frame->PostMessage(B_MSG_CLOSE_WINDOW);
}
