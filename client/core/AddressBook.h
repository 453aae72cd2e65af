// The data of the owner's address book: folders, the users known but not on
// the contact list, the tree of nodes and its file "%s\%dph.idx", and the
// export and import of the owner's user records.
#pragma once
#include "BCContact.h"
#include "BCPtrArray.h"
#include "BCRecordDatabase.h"
#include "ListItems.h"
#include "RecordBase.h"
#include <cstdint>

class BCOwner;

constexpr int32_t ROOT_FOLDER_ID = -10001;
constexpr int32_t FIRST_FOLDER_ID = -10000;
// Keys of the user file pair that are folders.
constexpr int32_t LAST_FOLDER_KEY = -2;
// The address-book window in the owner's window list.
constexpr int32_t WINDOW_KIND_ADDRESS_BOOK = 2020;
// Deepest tree a file may hold.
constexpr int ADDRESS_TREE_DEPTH = 64;

class BCAddressNode : public BCSerializable {
public:
    BCAddressNode() = default;
    BCAddressNode(BCListItem* item, int32_t value);
    BCAddressNode(const BCAddressNode&) = delete;
    BCAddressNode& operator=(const BCAddressNode&) = delete;
    // Deletes the children; siblings belong to the parent.
    ~BCAddressNode() override;

    // Reading checks every count against the bytes left and the depth.
    void Serialize(ZCStream& stream, uint32_t mode) override;
    int CountChildren() const;

    BCListItem* m_item = nullptr; // not owned
    int32_t m_value = 0;
    int32_t m_id = 0;
    BCAddressNode* m_previous = nullptr;
    BCAddressNode* m_next = nullptr;
    BCAddressNode* m_firstChild = nullptr;
    BCAddressNode* m_parent = nullptr;

private:
    void Read(ZCStream& stream, int depth);
};

extern BCPtrArray g_addressFolders; // BCGroup
extern BCPtrArray g_otherUsers;     // BCContact, ascending UIN
extern BCAddressNode g_addressRoot;
extern BCGroup* g_rootFolder;
// The owner's user records (folders under their ids, users under UINs).
extern BCRecordDatabase g_userDatabase;

// The owner whose book this is (its display name, its window list).
void SetAddressBookOwner(BCOwner* owner);
BCOwner* GetAddressBookOwner();

int32_t NewAddressFolderId();
BCGroup* NewAddressFolder();
void ClearAddressBook();
void SaveAddressBook();
void SaveAndClearAddressBook();
// The data steps of opening the window: the tree from its file, the
// folders from the user records, the tree built around the users.
void PrepareAddressBook(BCPtrArray* users);
bool LoadAddressTree();
void LoadAddressFolders();
void BuildAddressTree(BCPtrArray* users);
void PruneAddressTree(BCAddressNode* node);

BCContact* FindOtherUser(uint32_t uin);
BCContact* IsOwnerOrOtherUser(uint32_t uin);
void AddOtherUser(BCContact* user, int hasNode);
void RemoveOtherUser(BCContact* user, int deleted);
// Takes over the record: kept as an other user, or deleted.
void AddUnknownUser(BCContact* user);
// How AddUnknownUser finds a user known already; the contact list's
// lookup replaces the default (the other users).
typedef BCContact* (*BCUserLookup)(uint32_t uin);
void SetKnownUserLookup(BCUserLookup lookup);
// How ForgetAddressEntry deletes a user; the contact list's deletion
// (which also takes him off the lists) replaces the default (the record).
typedef void (*BCUserDeleter)(BCContact* user);
void SetAddressUserDeleter(BCUserDeleter deleter);
// Called before ClearAddressBook frees the tree, so that an open window
// lets go of the nodes first (it shows them by callback).
typedef void (*BCAddressBookClearing)();
void SetAddressBookClearingHook(BCAddressBookClearing hook);

BCAddressNode* AddAddressNode(BCAddressNode* parent, BCListItem* item, int32_t value, BCAddressNode* after);
void AttachAddressNode(BCAddressNode* parent, BCAddressNode* node, BCAddressNode* after);
void UnlinkAddressNode(BCAddressNode* node);
void ClearAddressTree(BCAddressNode* node);
BCAddressNode* FindNodeByItem(BCAddressNode* node, const BCListItem* item);
BCAddressNode* FindNodeById(BCAddressNode* node, int32_t id);
void ForgetAddressEntry(BCListItem* item);
void DeleteAddressNode(BCAddressNode* node);

bool ExportAddressBook(const char* path);
bool ImportAddressBook(const char* path);
