// The address book's folders, other users and tree, built from the owner's
// user records and kept in "%s\%dph.idx".
#include "AddressBook.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "OwnerEventFiles.h"
#include "TextHelpers.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <cstdio>

// Keeps the address book as a tree of nodes beside two flat arrays, one of folders and one of
// users outside the contact list. The tree file holds only ids and values, so after loading
// BuildAddressTree ties each node to its live object by id and adds nodes for objects that have
// none. Nodes do not own their items. Changes reach an open address book window as messages. The
// owner should be set before loading or saving, because its number is part of the file name.
BCPtrArray g_addressFolders;
BCPtrArray g_otherUsers;
BCAddressNode g_addressRoot;
// Points to an entry of g_addressFolders and owns nothing, so it must be reset whenever that array
// is emptied.
BCGroup* g_rootFolder = nullptr;
BCRecordDatabase g_userDatabase;

namespace {

BCOwner* g_bookOwner = nullptr;
BCUserLookup g_knownUser = &FindOtherUser;

// The record is removed first because DeleteObject still needs the live object; the object itself
// is freed even when no database is set up.
void DeleteUserRecord(BCContact* user)
{
    if (g_userDatabase.IsSetUp())
        g_userDatabase.DeleteObject(user, int32_t(user->GetUin()), 1);
    delete user;
}
BCUserDeleter g_deleteUser = &DeleteUserRecord;
BCAddressBookClearing g_clearing = nullptr;

// A node takes at least its version, id, value and child count.
constexpr int NODE_BYTES = 12;

// A null node is ignored, so callers can pass on a search result without testing it.
void Notify(UINT message, BCAddressNode* node)
{
    if (g_bookOwner && node)
        g_bookOwner->m_windows.SendToKey(WINDOW_KIND_ADDRESS_BOOK, message, 0, reinterpret_cast<LPARAM>(node));
}

bool WindowOpen() { return g_bookOwner && g_bookOwner->m_windows.ContainsKey(WINDOW_KIND_ADDRESS_BOOK); }

std::string TreePath()
{
    char path[300];
    // Owner 2001 gets 2001ph.idx; with no owner set the name is 0ph.idx.
    snprintf(path, sizeof path, "%s\\%uph.idx", g_databaseDir, unsigned(g_bookOwner ? g_bookOwner->m_uin : 0));
    return path;
}

bool IsFolderKey(int32_t key) { return key >= ROOT_FOLDER_ID && key <= LAST_FOLDER_KEY; }

BCGroup* FolderAt(int index) { return static_cast<BCGroup*>(g_addressFolders.GetAt(index)); }
BCContact* OtherAt(int index) { return static_cast<BCContact*>(g_otherUsers.GetAt(index)); }

// A node already carrying the id keeps its place and only gets its item; otherwise a new one goes
// to the front of the top level. Repeated calls therefore add no duplicates.
void PlaceItem(BCListItem* item)
{
    BCAddressNode* node = FindNodeById(&g_addressRoot, item->GetId());
    if (node) {
        node->m_item = item;
        node->m_id = item->GetId();
    } else {
        AddAddressNode(&g_addressRoot, item, 0, nullptr);
    }
}

bool IsListedState(int32_t state) { return state != LIST_STATE_TEMPORARY && state != LIST_STATE_FUTURE; }

} // namespace

void SetAddressBookOwner(BCOwner* owner) { g_bookOwner = owner; }
BCOwner* GetAddressBookOwner() { return g_bookOwner; }
// Null brings back the built-in function here and in the next setter, so both pointers can be
// called without a test.
void SetKnownUserLookup(BCUserLookup lookup) { g_knownUser = lookup ? lookup : &FindOtherUser; }
void SetAddressUserDeleter(BCUserDeleter deleter) { g_deleteUser = deleter ? deleter : &DeleteUserRecord; }
void SetAddressBookClearingHook(BCAddressBookClearing hook) { g_clearing = hook; }

// --- nodes

BCAddressNode::BCAddressNode(BCListItem* item, int32_t value)
    : m_item(item), m_value(value), m_id(item ? item->GetId() : 0)
{
}

// Frees the whole subtree but neither the items nor the links that neighbours hold to this node,
// so a node in a living tree must be unlinked first.
BCAddressNode::~BCAddressNode()
{
    for (BCAddressNode* child = m_firstChild; child;) {
        BCAddressNode* next = child->m_next;
        delete child;
        child = next;
    }
}

int BCAddressNode::CountChildren() const
{
    int count = 0;
    for (const BCAddressNode* child = m_firstChild; child; child = child->m_next)
        ++count;
    return count;
}

// Writes the node, then its children depth first, each with its own child count: a root with two
// leaves gives three records with counts 2, 0 and 0. The item is left out and has to be tied again
// by id after loading.
void BCAddressNode::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode != ZC_MODE_WRIT) {
        Read(stream, 0);
        return;
    }
    BCSerializable::Serialize(stream, mode);
    stream.WriteInt(m_id);
    stream.WriteInt(m_value);
    stream.WriteShort(int16_t(CountChildren()));
    for (BCAddressNode* child = m_firstChild; child; child = child->m_next)
        child->Serialize(stream, mode);
}

void BCAddressNode::Read(ZCStream& stream, int depth)
{
    // The limit keeps a damaged file from driving the recursion arbitrarily deep.
    if (depth > ADDRESS_TREE_DEPTH)
        throw ZCException(1);
    BCSerializable::Serialize(stream, ZC_MODE_READ);
    m_id = stream.ReadInt();
    m_value = stream.ReadInt();
    // The cast keeps large counts positive: a stored -1 reads as 65535 and then has to pass the
    // size check.
    int count = uint16_t(stream.ReadShort());
    // Refuses a count the rest of the stream cannot hold, before any node is allocated: with 120
    // bytes left, 10 children pass and 11 throw.
    if (count > StreamBytesLeft(stream) / NODE_BYTES)
        throw ZCException(1);
    BCAddressNode* last = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* child = new BCAddressNode;
        // The child is attached before it is read, so if its Read throws, it already hangs in the
        // tree and ClearAddressTree can free it. Passing last keeps the order of the file.
        AttachAddressNode(this, child, last);
        last = child;
        child->Read(stream, depth + 1);
    }
}

BCAddressNode* AddAddressNode(BCAddressNode* parent, BCListItem* item, int32_t value, BCAddressNode* after)
{
    auto* node = new BCAddressNode(item, value);
    AttachAddressNode(parent, node, after);
    return node;
}

// Puts the node right behind after, or first under parent when after is null. The node must not be
// linked elsewhere, and after must be a child of the same parent.
void AttachAddressNode(BCAddressNode* parent, BCAddressNode* node, BCAddressNode* after)
{
    node->m_parent = parent;
    if (after) {
        node->m_previous = after;
        node->m_next = after->m_next;
        if (after->m_next)
            after->m_next->m_previous = node;
        after->m_next = node;
        return;
    }
    node->m_previous = nullptr;
    node->m_next = parent->m_firstChild;
    if (parent->m_firstChild)
        parent->m_firstChild->m_previous = node;
    parent->m_firstChild = node;
}

// Takes the node out of its level but leaves its children attached, so the subtree moves or dies
// with it.
void UnlinkAddressNode(BCAddressNode* node)
{
    if (node->m_previous)
        node->m_previous->m_next = node->m_next;
    else if (node->m_parent && node->m_parent->m_firstChild == node)
        node->m_parent->m_firstChild = node->m_next;
    if (node->m_next)
        node->m_next->m_previous = node->m_previous;
    node->m_previous = node->m_next = nullptr;
    node->m_parent = nullptr;
}

// Deletes everything below the node and keeps the node itself, as the static root requires.
void ClearAddressTree(BCAddressNode* node)
{
    for (BCAddressNode* child = node->m_firstChild; child;) {
        BCAddressNode* next = child->m_next;
        delete child;
        child = next;
    }
    node->m_firstChild = nullptr;
}

// Searches the node, its subtree and the siblings after it. The recursion gets only a first child,
// because the loop then walks the rest of that level.
BCAddressNode* FindNodeByItem(BCAddressNode* node, const BCListItem* item)
{
    for (BCAddressNode* n = node; n; n = n->m_next) {
        if (n->m_item == item)
            return n;
        if (BCAddressNode* found = n->m_firstChild ? FindNodeByItem(n->m_firstChild, item) : nullptr)
            return found;
        if (n == node && !node->m_parent)
            break; // the root has no siblings
    }
    return nullptr;
}

// Tests only what lies below the node, never the node itself, so a search from the root cannot
// return the root.
BCAddressNode* FindNodeById(BCAddressNode* node, int32_t id)
{
    for (BCAddressNode* child = node->m_firstChild; child; child = child->m_next) {
        if (child->m_id == id)
            return child;
        if (BCAddressNode* found = FindNodeById(child, id))
            return found;
    }
    return nullptr;
}

// --- folders and the tree file

int32_t NewAddressFolderId()
{
    // Takes the lowest free id: with the first, second and fourth in use, the third is returned.
    // The id of a removed folder is thus given out again.
    for (int32_t id = FIRST_FOLDER_ID;; ++id) {
        bool used = false;
        for (int i = 0; i < g_addressFolders.GetCount() && !used; ++i)
            used = FolderAt(i)->GetId() == id;
        if (!used)
            return id;
    }
}

// Stores the folder at once but gives it no node; placing it in the tree is left to the caller or
// to the next BuildAddressTree.
BCGroup* NewAddressFolder()
{
    auto* folder = new BCGroup(NewAddressFolderId(), "New Folder");
    g_addressFolders.Add(folder);
    if (g_userDatabase.IsSetUp())
        g_userDatabase.StoreObject(1, folder->GetId(), folder);
    return folder;
}

void ClearAddressBook()
{
    // The hook runs first, while folders, users and nodes all still exist.
    if (g_clearing)
        g_clearing();
    g_addressFolders.DeleteAllObjects<BCGroup>();
    g_otherUsers.DeleteAllObjects<BCContact>();
    g_rootFolder = nullptr;
    ClearAddressTree(&g_addressRoot);
}

void SaveAddressBook()
{
    BCRecordDatabase writer;
    writer.SaveObjectFile(TreePath().c_str(), &g_addressRoot, 0);
}

void SaveAndClearAddressBook()
{
    // Saving has to come before the clearing, or an empty tree would be written. Unlike
    // ClearAddressBook, this keeps g_otherUsers and does not call the hook.
    SaveAddressBook();
    g_addressFolders.DeleteAllObjects<BCGroup>();
    g_rootFolder = nullptr;
    ClearAddressTree(&g_addressRoot);
}

bool LoadAddressTree()
{
    ClearAddressTree(&g_addressRoot);
    BCRecordDatabase reader;
    bool ok = false;
    try {
        ok = reader.LoadObjectFile(TreePath().c_str(), &g_addressRoot, 0);
    } catch (...) {
        ok = false;
    }
    // A damaged tree is dropped whole; the build puts every item back.
    if (!ok)
        ClearAddressTree(&g_addressRoot);
    // The root's own record is part of the file, so its id is set back whatever was read.
    g_addressRoot.m_id = 0;
    g_addressRoot.m_item = nullptr;
    return ok;
}

// Appends to g_addressFolders without emptying it, so loading twice without a clear in between
// would list each folder twice.
void LoadAddressFolders()
{
    if (!g_userDatabase.IsSetUp() || !g_userDatabase.BeginRead())
        return;
    for (BCIndexEntry* entry = g_userDatabase.GetIndex().GetFirst(); entry; entry = entry->Next()) {
        if (entry->key == RECORD_KEY_END)
            break;
        if (!IsFolderKey(entry->key))
            continue;
        auto* folder = new BCGroup;
        if (!g_userDatabase.ReadObject(entry, folder)) {
            delete folder;
            // An unreadable record ends the loop, but EndRead below still closes the read and the
            // folders read so far stay.
            break;
        }
        g_addressFolders.Add(folder);
    }
    g_userDatabase.EndRead();
}

void BuildAddressTree(BCPtrArray* users)
{
    for (int i = 0; users && i < users->GetCount(); ++i) {
        auto* user = static_cast<BCContact*>(users->GetAt(i));
        if (IsListedState(user->GetState()))
            PlaceItem(user);
    }
    for (int i = 0; i < g_otherUsers.GetCount(); ++i)
        PlaceItem(OtherAt(i));
    // The root folder gets no node of its own when the tree has none for it; it is only remembered
    // in g_rootFolder.
    for (int i = 0; i < g_addressFolders.GetCount(); ++i) {
        BCGroup* folder = FolderAt(i);
        BCAddressNode* node = FindNodeById(&g_addressRoot, folder->GetId());
        if (node)
            node->m_item = folder;
        else if (folder->GetId() == ROOT_FOLDER_ID)
            g_rootFolder = folder;
        else
            AddAddressNode(&g_addressRoot, folder, 0, nullptr);
        if (folder->GetId() == ROOT_FOLDER_ID)
            g_rootFolder = folder;
    }
    // A book without a stored root folder gets one named after the owner, which is stored so that
    // the next load finds it.
    if (!g_rootFolder) {
        char name[300];
        const char* owner = g_bookOwner ? g_bookOwner->GetDisplayName() : nullptr;
        snprintf(name, sizeof name, "%s's Address Book", owner ? owner : "");
        g_rootFolder = new BCGroup(ROOT_FOLDER_ID, name);
        g_addressFolders.Add(g_rootFolder);
        if (g_userDatabase.IsSetUp())
            g_userDatabase.StoreObject(1, ROOT_FOLDER_ID, g_rootFolder);
    }
}

void PruneAddressTree(BCAddressNode* node)
{
    while (node->m_firstChild && !node->m_firstChild->m_item) {
        // A first child whose item is gone takes its siblings with it.
        ClearAddressTree(node);
    }
    for (BCAddressNode* child = node->m_firstChild; child; child = child->m_next) {
        // A node without an item takes all siblings behind it along, even those that have items:
        // of A, an empty node and B, only A stays.
        if (child->m_next && !child->m_next->m_item) {
            BCAddressNode* rest = child->m_next;
            child->m_next = nullptr;
            while (rest) {
                BCAddressNode* next = rest->m_next;
                delete rest;
                rest = next;
            }
        }
        PruneAddressTree(child);
    }
}

// The first build gives items to the loaded nodes, so that pruning can tell which ones no longer
// stand for anything. The second puts back live items that went with a pruned node: a user filed
// under a vanished folder reappears at the top level.
void PrepareAddressBook(BCPtrArray* users)
{
    LoadAddressTree();
    LoadAddressFolders();
    BuildAddressTree(users);
    PruneAddressTree(&g_addressRoot);
    BuildAddressTree(users);
}

// --- other users

BCContact* FindOtherUser(uint32_t uin)
{
    for (int i = 0; i < g_otherUsers.GetCount(); ++i)
        if (OtherAt(i)->GetUin() == uin)
            return OtherAt(i);
    return nullptr;
}

BCContact* IsOwnerOrOtherUser(uint32_t uin)
{
    if (g_bookOwner && g_bookOwner->GetUin() == uin)
        return g_bookOwner;
    return FindOtherUser(uin);
}

void AddOtherUser(BCContact* user, int hasNode)
{
    // Only users outside the contact list belong in g_otherUsers; others pass through just for the
    // window's sake.
    if (user->GetState() == LIST_STATE_NOT_LISTED) {
        int index = 0;
        // Keeps the array in ascending order of number: 200 goes between 100 and 300.
        while (index < g_otherUsers.GetCount() && OtherAt(index)->GetUin() < user->GetUin())
            ++index;
        g_otherUsers.InsertAt(index, user);
    }
    // With the window closed no node is made now; BuildAddressTree adds it when the book is next
    // prepared.
    if (!IsListedState(user->GetState()) || !WindowOpen())
        return;
    if (hasNode) {
        Notify(BC_MSG_ADDRESS_USER_MOVED, FindNodeByItem(&g_addressRoot, user));
        return;
    }
    Notify(BC_MSG_ADDRESS_NODE_ADDED, AddAddressNode(&g_addressRoot, user, 0, nullptr));
}

// Neither frees the user nor removes its node; the window is told which node is concerned.
void RemoveOtherUser(BCContact* user, int deleted)
{
    for (int i = g_otherUsers.GetCount() - 1; i >= 0; --i)
        if (g_otherUsers.GetAt(i) == user) {
            g_otherUsers.RemoveAt(i);
            break;
        }
    if (WindowOpen())
        Notify(deleted ? BC_MSG_ADDRESS_USER_DELETED : BC_MSG_ADDRESS_USER_MOVED, FindNodeByItem(&g_addressRoot, user));
}

// Takes over the user, which ends up in g_otherUsers or is deleted, so the caller must not go on
// using it when it was refused. Numbers from 1 to 2147483646 are accepted; 0 and 2147483647 are
// not.
void AddUnknownUser(BCContact* user)
{
    uint32_t uin = user->GetUin();
    if (uin >= 1 && uin <= 2147483646u && IsListedState(user->GetState()) && !g_knownUser(uin)) {
        // The state must be set before AddOtherUser, which puts only users in this state into the
        // array.
        user->SetState(LIST_STATE_NOT_LISTED);
        user->m_authorization = AUTH_NONE;
        AddOtherUser(user, 0);
        return;
    }
    delete user;
}

// Removes the item from its array and its record, then disposes of it, so any node still pointing
// to it must be deleted or lose its m_item.
void ForgetAddressEntry(BCListItem* item)
{
    if (!item)
        return;
    if (item->GetKind() == LIST_KIND_GROUP) {
        // Counting down keeps the remaining indexes right after a removal.
        for (int i = g_addressFolders.GetCount() - 1; i >= 0; --i)
            if (g_addressFolders.GetAt(i) == item)
                g_addressFolders.RemoveAt(i);
        if (g_userDatabase.IsSetUp())
            g_userDatabase.DeleteObject(static_cast<BCGroup*>(item), item->GetId(), 1);
        if (g_rootFolder == item)
            g_rootFolder = nullptr;
        delete static_cast<BCGroup*>(item);
        return;
    }
    auto* user = static_cast<BCContact*>(item);
    if (user->GetState() == LIST_STATE_NOT_LISTED)
        for (int i = g_otherUsers.GetCount() - 1; i >= 0; --i)
            if (g_otherUsers.GetAt(i) == user)
                g_otherUsers.RemoveAt(i);
    // Contacts and other users both end here, so a replaced deleter decides what happens to the
    // object.
    g_deleteUser(user);
}

void DeleteAddressNode(BCAddressNode* node)
{
    // Unlinking first keeps neighbours from pointing to a freed node; the children stay attached
    // and are freed by the delete below.
    UnlinkAddressNode(node);
    ForgetAddressEntry(node->m_item);
    for (BCAddressNode* level = node->m_firstChild; level; level = level->m_firstChild)
        for (BCAddressNode* sibling = level; sibling; sibling = sibling->m_next) {
            ForgetAddressEntry(sibling->m_item);
            sibling->m_item = nullptr;
        }
    delete node;
    // Saved last, so that the file no longer contains the deleted node.
    SaveAddressBook();
}
