// The organisation's departments as the server sends them: each a code and
// a name, kept under "Prefs\Departments" as "Department1", ... with the
// list's version and the PIN header text beside them under "Prefs".
#pragma once
#include "BCPtrArray.h"
#include "ZCStream.h"
#include <cstdint>

// The client's own; the base library has a different class of this name.
namespace kivclient {

struct BCDepartment {
    BCDepartment() = default;
    ~BCDepartment() { delete[] name; }
    BCDepartment(const BCDepartment&) = delete;
    BCDepartment& operator=(const BCDepartment&) = delete;

    // On the key "%s%s\Department%d".
    int Load(const char* base, const char* sub, int n);
    int Save(const char* base, const char* sub, int n) const;
    // Code, then name; throws ZCException on a short stream.
    void Read(ZCStream& stream);

    int32_t code = -1;
    char* name = nullptr;
};

class BCDepartmentList : public BCPtrArray {
public:
    BCDepartmentList() = default;
    ~BCDepartmentList() { DeleteAll(); }

    BCDepartment* At(int index) const { return static_cast<BCDepartment*>(GetAt(index)); }
    void Load(const char* base, const char* sub);
    void Save(const char* base, const char* sub) const;
    // Replaces the list with a count and that many entries; an entry cut
    // short ends the list with the entries read before it.
    void ReadFromPacket(ZCStream& stream);
    // The first name of that code, else "Not Entered".
    const char* GetName(int32_t code) const;
    void DeleteAll() { DeleteAllObjects<BCDepartment>(); }
};

} // namespace kivclient
using kivclient::BCDepartment;
using kivclient::BCDepartmentList;

// The departments the owner's preferences hold.
class BCDepartmentInfo {
public:
    BCDepartmentInfo() = default;
    ~BCDepartmentInfo() { Clear(); }
    BCDepartmentInfo(const BCDepartmentInfo&) = delete;
    BCDepartmentInfo& operator=(const BCDepartmentInfo&) = delete;

    // "Departments Version", then the list (under the current owner's key).
    void Load();
    void Save() const;
    void ReadFromPacket(int32_t version, ZCStream& stream);
    // "PINHeader"; a missing value leaves the text as it was.
    void LoadPinHeader();
    // Written only when a text is held.
    void SavePinHeader() const;
    void Clear();

    char* m_pinHeader = nullptr;
    BCDepartmentList m_departments;
    int32_t m_version = 0;
};

// Replaces a text with the stream's next string; a stream failure keeps it.
void ReplaceStringFromStream(char** field, ZCStream& stream);
