// The UINs the users table is known to hold, and the searches for a free one.
#pragma once
#include "BCGrowArray.h"
#include <cstdint>
#include <vector>

class BCUsedUinList {
public:
    void Clear() { m_uins.Free(); }
    // Nonzero when the UIN was not there yet.
    int Add(uint32_t uin);
    // Removes the last equal entry; nonzero when there was one.
    int Remove(uint32_t uin);
    bool Contains(uint32_t uin) const;
    int Count() const { return m_uins.GetCount(); }
    void SortedCopy(std::vector<uint32_t>& out) const;

private:
    BCGrowArray<uint32_t> m_uins;
};

// The program's one list.
BCUsedUinList& UsedUins();

constexpr uint32_t BC_FIRST_UIN = 1001;
constexpr uint32_t BC_UIN_LIMIT = 2147483647; // first value past the range
// The smallest UIN from 1001 that is not in use; 0 when none is free.
uint32_t FindNextFreeUin();
// The first UIN above the typed one that is not in use; for 0, FindNextFreeUin.
uint32_t FindNextAvailableUin(uint32_t typed);
