// The department list as the server sends it to clients (50, 130/60 and
// 890): a copy of the settings' departments with their version, and how the
// entries are cut into parts of at most 470 bytes each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PIN header text that ends the department list.
constexpr const char* BC_PIN_HEADER = "";

struct BCDepartmentEntry {
    int32_t code;
    std::string name;
    // Code, string length, name and NUL.
    uint32_t Size() const { return 4 + 2 + uint32_t(name.size()) + 1; }
};

struct BCDepartmentCopy {
    int32_t version = 0;
    std::vector<BCDepartmentEntry> entries;
    uint32_t TotalSize() const;
    // The index of the first entry of each part; none for an empty list.
    std::vector<size_t> SplitIntoParts(uint32_t share) const;
};

// The departments in force, taken under the settings lock; a name too long
// for one part's share is cut.
BCDepartmentCopy CopyDepartments();
