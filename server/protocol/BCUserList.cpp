// Node lookup, append and removal of the contact and watchers lists.
#include "BCUserList.h"
#include "BCSession.h"
#include <new>

BCUserList::~BCUserList()
{
    for (BCUserNode* n = m_head; n;) {
        BCUserNode* next = n->next;
        delete n;
        n = next;
    }
}

BCUserNode* BCUserList::Find(const BCOnlineUser* user) const
{
    for (BCUserNode* n = m_head; n; n = n->next)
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
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return node;
}

void BCUserList::Remove(BCUserNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    --m_count;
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
