// The one doubly linked list: entries carry their own BCListLink member, so
// linking and unlinking never allocate and an entry unlinks itself in
// constant time. An entry may sit in several lists through several links.
#pragma once
#include <cstddef>

struct BCListLink {
    BCListLink* prev = nullptr;
    BCListLink* next = nullptr;
    // The entry holding this link and the list it is in; null when unlinked.
    void* owner = nullptr;
    const void* list = nullptr;

    bool IsLinked() const { return list != nullptr; }
};

// Link names the member the list threads through (by default m_link).
template <typename T, BCListLink T::*Link = &T::m_link>
class BCIntrusiveList {
public:
    BCIntrusiveList() = default;
    BCIntrusiveList(const BCIntrusiveList&) = delete;
    BCIntrusiveList& operator=(const BCIntrusiveList&) = delete;
    // Entries are not owned: they are only unlinked.
    ~BCIntrusiveList() { Clear(); }

    bool IsEmpty() const { return m_head == nullptr; }
    int GetCount() const { return m_count; }
    T* Front() const { return Entry(m_head); }
    T* Back() const { return Entry(m_tail); }
    static T* Next(const T* item) { return Entry((item->*Link).next); }
    static T* Prev(const T* item) { return Entry((item->*Link).prev); }
    static bool IsLinked(const T* item) { return (item->*Link).IsLinked(); }
    bool Contains(const T* item) const { return (item->*Link).list == this; }

    void PushFront(T* item) { InsertBefore(Front(), item); }
    void PushBack(T* item) { InsertAfter(Back(), item); }

    // Puts an unlinked item before position (at the back when position is null).
    void InsertBefore(T* position, T* item)
    {
        if (!position) {
            InsertAfter(Back(), item);
            return;
        }
        BCListLink* at = &(position->*Link);
        BCListLink* link = Claim(item);
        link->next = at;
        link->prev = at->prev;
        if (at->prev)
            at->prev->next = link;
        else
            m_head = link;
        at->prev = link;
    }

    // Puts an unlinked item after position (at the front when position is null).
    void InsertAfter(T* position, T* item)
    {
        BCListLink* at = position ? &(position->*Link) : nullptr;
        BCListLink* link = Claim(item);
        link->prev = at;
        link->next = at ? at->next : m_head;
        if (link->next)
            link->next->prev = link;
        else
            m_tail = link;
        if (at)
            at->next = link;
        else
            m_head = link;
    }

    // Unlinks an item of this list; an item that is not in it is left alone.
    void Remove(T* item)
    {
        BCListLink* link = &(item->*Link);
        if (link->list != this)
            return;
        if (link->prev)
            link->prev->next = link->next;
        else
            m_head = link->next;
        if (link->next)
            link->next->prev = link->prev;
        else
            m_tail = link->prev;
        *link = BCListLink();
        --m_count;
    }

    // Makes item the front: the entries before it move, in their order,
    // behind the back, in one step. An item of another list changes nothing.
    void RotateToFront(T* item)
    {
        BCListLink* link = &(item->*Link);
        if (link->list != this || link == m_head)
            return;
        BCListLink* frontEnd = link->prev;
        frontEnd->next = nullptr;
        link->prev = nullptr;
        m_tail->next = m_head;
        m_head->prev = m_tail;
        m_tail = frontEnd;
        m_head = link;
    }

    T* PopFront()
    {
        T* item = Front();
        if (item)
            Remove(item);
        return item;
    }

    void Clear()
    {
        while (PopFront()) {
        }
    }

    // Range-for over the entries; the current entry may not be removed.
    class Iterator {
    public:
        explicit Iterator(T* item) : m_item(item) {}
        T* operator*() const { return m_item; }
        Iterator& operator++()
        {
            m_item = Next(m_item);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_item != other.m_item; }

    private:
        T* m_item;
    };
    Iterator begin() const { return Iterator(Front()); }
    Iterator end() const { return Iterator(nullptr); }

private:
    static T* Entry(BCListLink* link) { return link ? static_cast<T*>(link->owner) : nullptr; }

    BCListLink* Claim(T* item)
    {
        BCListLink* link = &(item->*Link);
        link->owner = item;
        link->list = this;
        ++m_count;
        return link;
    }

    BCListLink* m_head = nullptr;
    BCListLink* m_tail = nullptr;
    int m_count = 0;
};
