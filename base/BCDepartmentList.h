// The departments that the server hands to clients: a version and the
// code and name of each, read from the service's "Departments" key.
#pragma once
#include "BCSerializable.h"
#include <cstdint>
#include <vector>

namespace kivbase {

class BCDepartment {
public:
    BCDepartment() = default;
    BCDepartment(int32_t code, const char* name);
    ~BCDepartment();
    BCDepartment(const BCDepartment&) = delete;
    BCDepartment& operator=(const BCDepartment&) = delete;

    // "WRIT" writes the code and the name; any other mode reads them.
    void Serialize(ZCStream& stream, uint32_t mode);

    int32_t GetCode() const { return m_code; }
    const char* GetName() const { return m_name; }

private:
    int32_t m_code = 0;
    char* m_name = nullptr;
};

class BCDepartmentList : public BCSerializable {
public:
    BCDepartmentList() = default;
    ~BCDepartmentList() override;
    BCDepartmentList(const BCDepartmentList&) = delete;
    BCDepartmentList& operator=(const BCDepartmentList&) = delete;

    // Replaces the list with "Version" and the subkeys "Department1",
    // "Department2", ... up to the first that is missing or incomplete.
    void ReadFromRegistry(const char* serviceKeyPath, const char* subkey);
    // Version word, list version, count, then each department; reading
    // appends to the list.
    void Serialize(ZCStream& stream, uint32_t mode) override;

    void Clear();
    void Add(int32_t code, const char* name);
    // Takes over the other list's departments and version.
    void TakeFrom(BCDepartmentList& other);

    int32_t GetListVersion() const { return m_listVersion; }
    void SetListVersion(int32_t version) { m_listVersion = version; }
    int GetCount() const { return int(m_items.size()); }
    const BCDepartment* Get(int i) const { return m_items[size_t(i)]; }

private:
    int32_t m_listVersion = 1;
    std::vector<BCDepartment*> m_items;
};

} // namespace kivbase
