// The growable array of pointers used throughout the client, on the base
// library's one growable array (same growth rule). It owns its storage,
// never the objects, except for the two operations that delete them on
// request.
#pragma once
#include "BCGrowArray.h"
#include <cstdint>

class BCPtrArray {
public:
    BCPtrArray() = default;
    explicit BCPtrArray(int growStep) : m_items(growStep) {}
    ~BCPtrArray() { RemoveAll(); }
    BCPtrArray(const BCPtrArray&) = delete;
    BCPtrArray& operator=(const BCPtrArray&) = delete;

    // The index of the new last element.
    int Add(void* pointer)
    {
        m_items.Append(pointer);
        return m_items.GetCount() - 1;
    }
    // -1 grows by the step, or with step 0 by an eighth of the count kept
    // between 4 and 1024; any other n becomes the capacity.
    void SetSize(int n) { m_items.SetCapacity(n); }
    void InsertAt(int index, void* pointer) { m_items.InsertAt(index, pointer); }
    // The removed pointer, or null for an index out of range.
    void* RemoveAt(int index)
    {
        void* removed = GetAt(index);
        m_items.RemoveAt(index);
        return removed;
    }
    void RemoveAll() { m_items.Free(); }
    // Deletes every element through its virtual destructor, last first.
    template <class T>
    void DeleteAllObjects()
    {
        while (m_items.GetCount() > 0)
            delete static_cast<T*>(m_items.PopBack());
    }
    // Destroys every window entry, last first (each tells its window to close
    // unless it was marked to be forgotten).
    void DeleteWindowEntries();

    void* GetAt(int index) const { return index >= 0 && index < GetCount() ? m_items[index] : nullptr; }
    void SetAt(int index, void* pointer)
    {
        if (index >= 0 && index < GetCount())
            m_items[index] = pointer;
    }
    void* operator[](int index) const { return GetAt(index); }
    int GetCount() const { return m_items.GetCount(); }
    int GetCapacity() const { return m_items.GetCapacity(); }
    int GetGrowStep() const { return m_items.GetStep(); }
    void SetGrowStep(int step) { m_items.SetStep(step); }

private:
    BCGrowArray<void*> m_items;
};
