// The contact and watchers lists of presence: nodes that name another
// user's entry, appended at the end, each paired with its counterpart in
// the other user's list.
#pragma once
#include "BCIntrusiveList.h"
#include "BCUserTable.h"
#include <cstdint>

class BCSession;

// A watched user's choice about one watcher (flags of a watchers node).
enum : uint32_t {
    // While the watched user is not invisible, no 110 to this watcher.
    BC_WATCH_HIDDEN = 0x1,
    // While the watched user is invisible, this watcher still gets 110.
    BC_WATCH_SHOWN = 0x2,
};

// Status bits that the server reads; the others pass through.
constexpr uint32_t BC_STATUS_INVISIBLE = 0x100;
constexpr uint32_t BC_STATUS_NOT_ANNOUNCED = 0x100000;

struct BCUserNode {
    BCOnlineUser* user = nullptr;
    BCListLink m_link;
    // A contact node's watchers node and back; null once the other side
    // has gone.
    BCUserNode* partner = nullptr;
    uint32_t flags = 0;
};

class BCUserList : public BCUserListBase {
public:
    BCUserList() = default;
    // Frees the nodes; partners are the caller's to unlink first.
    ~BCUserList() override;
    BCUserList(const BCUserList&) = delete;
    BCUserList& operator=(const BCUserList&) = delete;

    BCUserNode* Find(const BCOnlineUser* user) const;
    // The user's node, appended (flags 0) when missing; null when it cannot
    // be allocated.
    BCUserNode* FindOrAppend(BCOnlineUser* user);
    // Unlinks the node and frees it.
    void Remove(BCUserNode* node);

    BCUserNode* GetHead() const { return m_nodes.Front(); }
    static BCUserNode* Next(const BCUserNode* node) { return BCIntrusiveList<BCUserNode>::Next(node); }
    uint32_t GetCount() const { return uint32_t(m_nodes.GetCount()); }

private:
    BCIntrusiveList<BCUserNode> m_nodes;
};

// A session's contact list and an entry's watchers list, made when missing
// if create is set; null when there is none or it cannot be allocated.
BCUserList* GetContactList(BCSession* session, bool create);
BCUserList* GetWatchersList(BCOnlineUser* user, bool create);
