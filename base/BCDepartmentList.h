// The departments of the organisation: a version and the code and name of
// each, kept in the service's "Departments" key. The server reads the list
// and hands it to clients; the administration program edits and writes it.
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
    void SetCode(int32_t code) { m_code = code; }
    const char* GetName() const { return m_name; }
    void SetName(const char* name);

private:
    int32_t m_code = 0; // 0: new, no code yet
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
    // Replaces the whole key: the old subkeys go, the departments are
    // written as subkeys 1 ... count in list order, then "Version".
    void WriteToRegistry(const char* serviceKeyPath, const char* subkey) const;
    // One department's subkey n; ReadDepartment is 1 only when the key and
    // both values were there.
    static int ReadDepartment(BCDepartment& record, const char* serviceKeyPath, const char* subkey, int n);
    static int WriteDepartment(const BCDepartment& record, const char* serviceKeyPath, const char* subkey, int n);
    // Version word, list version, count, then each department; reading
    // appends to the list.
    void Serialize(ZCStream& stream, uint32_t mode) override;

    // A new version, and codes for the new departments (code 0): one above
    // the highest so far, or, once that would pass 2147483646, the lowest
    // positive code nobody holds, so two departments never share one.
    void AssignCodes();
    // The name of the department with that code (at most length characters
    // and a NUL, so the buffer holds length + 1), else "Unknown".
    void NameOf(char* buffer, int length, int32_t code) const;

    void Clear();
    void Add(int32_t code, const char* name);
    // Takes over the other list's departments and version.
    void TakeFrom(BCDepartmentList& other);

    int32_t GetListVersion() const { return m_listVersion; }
    void SetListVersion(int32_t version) { m_listVersion = version; }
    int GetCount() const { return int(m_items.size()); }
    const BCDepartment* Get(int i) const { return m_items[size_t(i)]; }
    BCDepartment* Get(int i) { return m_items[size_t(i)]; }

private:
    int32_t m_listVersion = 1;
    std::vector<BCDepartment*> m_items;
};

} // namespace kivbase
