// Growth, insertion and removal of the pointer array.
#include "BCPtrArray.h"
#include <algorithm>
#include <cstring>

// Keeps pointers in one contiguous block whose capacity may exceed the count; Add and InsertAt
// call SetSize(-1) for room only when the two are equal. RemoveAt closes the gap but keeps the
// capacity, while RemoveAll frees the block and leaves the objects pointed to alone.
int BCPtrArray::Add(void* pointer)
{
    if (m_count == m_capacity)
        SetSize(-1);
    m_data[m_count] = pointer;
    return m_count++;
}

void BCPtrArray::SetSize(int n)
{
    // With step 0, 100 held pointers add 12 slots; 10 add 4, as 10 / 8 is raised to the minimum.
    if (n == -1)
        n = m_capacity + (m_growStep > 0 ? m_growStep : std::clamp(m_count / 8, 4, 1024));
    if (n < m_count)
        n = m_count; // never drop pointers that are held
    if (n == m_capacity)
        return;
    void** data = n > 0 ? new void*[size_t(n)] : nullptr;
    if (m_count)
        memcpy(data, m_data, sizeof(void*) * size_t(m_count));
    delete[] m_data;
    m_data = data;
    m_capacity = n;
}

void BCPtrArray::InsertAt(int index, void* pointer)
{
    index = std::clamp(index, 0, int(m_count));
    if (m_count == m_capacity)
        SetSize(-1);
    memmove(m_data + index + 1, m_data + index, sizeof(void*) * size_t(m_count - index));
    m_data[index] = pointer;
    ++m_count;
}

void* BCPtrArray::RemoveAt(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    void* removed = m_data[index];
    memmove(m_data + index, m_data + index + 1, sizeof(void*) * size_t(m_count - index - 1));
    --m_count;
    return removed;
}

void BCPtrArray::RemoveAll()
{
    delete[] m_data;
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
}
