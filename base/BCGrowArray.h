// The one growable array of small values, with the library's growth rule:
// when full it grows by its step, or with step 0 by an eighth of its size,
// at least 4 and at most 1024 entries. Removal keeps the others in order.
// Out of memory throws std::bad_alloc, caught at the thread's boundary.
#pragma once
#include <algorithm>
#include <cstring>
#include <type_traits>

template <typename T>
class BCGrowArray {
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved as bytes");

public:
    explicit BCGrowArray(int step = 0) : m_step(step) {}
    ~BCGrowArray() { delete[] m_items; }
    BCGrowArray(const BCGrowArray&) = delete;
    BCGrowArray& operator=(const BCGrowArray&) = delete;

    // Always 1 (kept for callers that test it).
    int Append(const T& item)
    {
        InsertAt(m_count, item);
        return 1;
    }

    // Stores at index (kept between 0 and the count), moving the tail up.
    void InsertAt(int index, const T& item)
    {
        index = std::clamp(index, 0, m_count);
        if (m_count == m_capacity)
            SetCapacity(-1);
        memmove(static_cast<void*>(m_items + index + 1), m_items + index, sizeof(T) * size_t(m_count - index));
        m_items[index] = item;
        ++m_count;
    }

    void RemoveAt(int index)
    {
        if (index < 0 || index >= m_count)
            return;
        memmove(static_cast<void*>(m_items + index), m_items + index + 1, sizeof(T) * size_t(m_count - index - 1));
        --m_count;
    }

    // Takes the last entry off (the count must be above 0).
    T PopBack() { return m_items[--m_count]; }

    // -1 grows by the rule; any other n becomes the capacity, never below
    // the count. A capacity of 0 holds no memory.
    void SetCapacity(int n)
    {
        if (n == -1)
            n = m_capacity + (m_step > 0 ? m_step : std::clamp(m_count / 8, 4, 1024));
        n = std::max(n, m_count);
        if (n == m_capacity)
            return;
        T* items = n > 0 ? new T[size_t(n)] : nullptr;
        if (m_count)
            memcpy(static_cast<void*>(items), m_items, sizeof(T) * size_t(m_count));
        delete[] m_items;
        m_items = items;
        m_capacity = n;
    }

    // Empties the array and frees its memory.
    void Free()
    {
        delete[] m_items;
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetStep() const { return m_step; }
    void SetStep(int step) { m_step = step; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }

private:
    T* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_step;
};
