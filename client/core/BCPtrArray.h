// The growable array of pointers used throughout the client. It owns its
// storage, never the objects, except for the two operations that delete
// them on request.
#pragma once
#include <cstdint>

class BCPtrArray {
public:
    BCPtrArray() = default;
    explicit BCPtrArray(int growStep) : m_growStep(growStep) {}
    ~BCPtrArray() { RemoveAll(); }
    BCPtrArray(const BCPtrArray&) = delete;
    BCPtrArray& operator=(const BCPtrArray&) = delete;

    int Add(void* pointer);
    // -1 grows by the step, or with step 0 by an eighth of the count kept
    // between 4 and 1024; any other n becomes the capacity.
    void SetSize(int n);
    void InsertAt(int index, void* pointer);
    void* RemoveAt(int index);
    void RemoveAll();
    // Deletes every element through its virtual destructor, last first.
    template <class T>
    void DeleteAllObjects()
    {
        while (m_count > 0)
            delete static_cast<T*>(m_data[--m_count]);
    }
    // Destroys every window entry, last first (each tells its window to close
    // unless it was marked to be forgotten).
    void DeleteWindowEntries();

    void* GetAt(int index) const { return index >= 0 && index < m_count ? m_data[index] : nullptr; }
    void SetAt(int index, void* pointer)
    {
        if (index >= 0 && index < m_count)
            m_data[index] = pointer;
    }
    void* operator[](int index) const { return GetAt(index); }
    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowStep() const { return m_growStep; }
    void SetGrowStep(int step) { m_growStep = step; }

private:
    void** m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = 0;
};
