// The used-UIN list and the free-UIN searches, which sort a copy once so a
// search over many used UINs stays linear.
#include "BCUsedUinList.h"
#include <algorithm>
#include <vector>

int BCUsedUinList::Add(uint32_t uin)
{
    if (Contains(uin))
        return 0;
    return m_uins.Append(uin);
}

int BCUsedUinList::Remove(uint32_t uin)
{
    for (int i = m_uins.GetCount() - 1; i >= 0; --i)
        if (m_uins[i] == uin) {
            m_uins.RemoveAt(i);
            return 1;
        }
    return 0;
}

bool BCUsedUinList::Contains(uint32_t uin) const
{
    for (int i = 0; i < m_uins.GetCount(); ++i)
        if (m_uins[i] == uin)
            return true;
    return false;
}

BCUsedUinList& UsedUins()
{
    static BCUsedUinList list;
    return list;
}

void BCUsedUinList::SortedCopy(std::vector<uint32_t>& out) const
{
    out.assign(&m_uins[0], &m_uins[0] + m_uins.GetCount());
    std::sort(out.begin(), out.end());
}

namespace {

// The first value from start below the limit that the list lacks; 0 when none.
uint32_t FirstFreeFrom(uint64_t start)
{
    std::vector<uint32_t> used;
    if (UsedUins().Count() > 0)
        UsedUins().SortedCopy(used);
    uint64_t v = start;
    for (auto it = std::lower_bound(used.begin(), used.end(), uint32_t(std::min<uint64_t>(v, BC_UIN_LIMIT)));
         it != used.end() && *it == v; ++it)
        ++v;
    return v < BC_UIN_LIMIT ? uint32_t(v) : 0;
}

} // namespace

uint32_t FindNextFreeUin() { return FirstFreeFrom(BC_FIRST_UIN); }

uint32_t FindNextAvailableUin(uint32_t typed) { return typed ? FirstFreeFrom(uint64_t(typed) + 1) : FindNextFreeUin(); }
