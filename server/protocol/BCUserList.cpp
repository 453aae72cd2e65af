// Node lookup, append and removal of the contact and watchers lists.
#include "BCUserList.h"
#include "BCSession.h"
#include <new>

// Keeps presence nodes in order of arrival and owns them; FindOrAppend searches first, so a user
// gets no second node through it. The two getters at the end hang such lists on a session or a
// user entry, on demand.
BCUserList::~BCUserList()
{
    while (BCUserNode* n = m_nodes.PopFront())
        delete n;
}

BCUserNode* BCUserList::Find(const BCOnlineUser* user) const
{
    for (BCUserNode* n : m_nodes)
        if (n->user == user)
            return n;
    return nullptr;
}

BCUserNode* BCUserList::FindOrAppend(BCOnlineUser* user)
{
    if (BCUserNode* found = Find(user))
        return found;
    auto* node = new (std::nothrow) BCUserNode;
    if (!node)
        return nullptr;
    node->user = user;
    m_nodes.PushBack(node);
    return node;
}

void BCUserList::Remove(BCUserNode* node)
{
    // The link lies inside the node, so it must leave the list before the delete. The partner's
    // pointer back is not touched: a caller has to clear it, or it dangles.
    m_nodes.Remove(node);
    delete node;
}

// Only presence puts lists into sessions and entries, and always these.
BCUserList* GetContactList(BCSession* session, bool create)
{
    if (!session)
        return nullptr;
    if (!session->contacts && create)
        session->contacts = new (std::nothrow) BCUserList;
    return static_cast<BCUserList*>(session->contacts);
}

BCUserList* GetWatchersList(BCOnlineUser* user, bool create)
{
    if (!user)
        return nullptr;
    if (!user->watchers && create)
        user->watchers = new (std::nothrow) BCUserList;
    return static_cast<BCUserList*>(user->watchers);
}
