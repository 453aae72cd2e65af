// A growable array of small values with the library's growth rule: when
// full it grows by its step, or with step 0 by an eighth of its size, at
// least 4 and at most 1024 entries. Removal keeps the others in order.
#pragma once
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class BCGrowArray {
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved as bytes");

public:
    explicit BCGrowArray(int step = 0) : m_step(step) {}
    ~BCGrowArray() { delete[] m_items; }
    BCGrowArray(const BCGrowArray&) = delete;
    BCGrowArray& operator=(const BCGrowArray&) = delete;

    // 0 when memory for a larger array cannot be had (nothing changes).
    int Append(const T& item)
    {
        if (m_count == m_capacity) {
            int step = m_step ? m_step : std::clamp(m_count / 8, 4, 1024);
            T* grown = new (std::nothrow) T[size_t(m_capacity + step)];
            if (!grown)
                return 0;
            if (m_count)
                memcpy(static_cast<void*>(grown), m_items, sizeof(T) * size_t(m_count));
            delete[] m_items;
            m_items = grown;
            m_capacity += step;
        }
        m_items[m_count++] = item;
        return 1;
    }

    void RemoveAt(int index)
    {
        if (index < 0 || index >= m_count)
            return;
        memmove(static_cast<void*>(m_items + index), m_items + index + 1, sizeof(T) * size_t(m_count - index - 1));
        --m_count;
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
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }

private:
    T* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_step;
};
