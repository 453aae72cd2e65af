// Department list: registry read and write, stream form, new codes.
#include "BCDepartmentList.h"
#include "BCRegReader.h"
#include "StringUtil.h"
#include <cstdio>
#include <cstring>
#include <set>

namespace kivbase {

// Holds departments as heap records owned by the list and moves them between the registry, a
// stream and memory. The registry form has one numbered subkey per department beside a version
// value; the stream form has the version, a count and the records. Writing stores codes as they
// stand, so AssignCodes, which raises the version and fills in missing codes, has to run before a
// list with new entries is written. NameOf turns a code back into a name.
BCDepartment::BCDepartment(int32_t code, const char* name) : m_code(code), m_name(DuplicateString(name)) {}

BCDepartment::~BCDepartment() { delete[] m_name; }

void BCDepartment::SetName(const char* name) { ReplaceString(&m_name, DuplicateString(name)); }

void BCDepartment::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(m_code);
        stream.WriteString(m_name);
        return;
    }
    m_code = stream.ReadInt();
    ReplaceString(&m_name, stream.ReadNewString());
}

BCDepartmentList::~BCDepartmentList() { Clear(); }

void BCDepartmentList::Clear()
{
    for (BCDepartment* d : m_items)
        delete d;
    m_items.clear();
}

void BCDepartmentList::Add(int32_t code, const char* name) { m_items.push_back(new BCDepartment(code, name)); }

void BCDepartmentList::TakeFrom(BCDepartmentList& other)
{
    // After Clear, the swap leaves the other list empty, so each record keeps a single owner.
    Clear();
    m_items.swap(other.m_items);
    m_listVersion = other.m_listVersion;
}

namespace {

// No separator goes between the first two parts, so serviceKeyPath has to end in a backslash or
// subkey start with one. Subkey "Departments" and n = 3 end the path in Departments\Department3.
void SubkeyPath(char* path, size_t size, const char* serviceKeyPath, const char* subkey, int n)
{
    snprintf(path, size, "%s%s\\Department%d", serviceKeyPath, subkey, n);
}

} // namespace

int BCDepartmentList::ReadDepartment(BCDepartment& record, const char* serviceKeyPath, const char* subkey, int n)
{
    char path[300];
    SubkeyPath(path, sizeof path, serviceKeyPath, subkey, n);
    BCRegReader key;
    char name[260];
    DWORD code;
    if (!key.Open(HKEY_LOCAL_MACHINE, path) || !key.QueryString("Department", name, sizeof name)
        || !key.QueryDword("Code", &code))
        return 0;
    // Set only once both values were read, so a failed read leaves the record as it was.
    record.SetCode(int32_t(code));
    record.SetName(name);
    return 1;
}

int BCDepartmentList::WriteDepartment(const BCDepartment& record, const char* serviceKeyPath, const char* subkey, int n)
{
    char path[300];
    SubkeyPath(path, sizeof path, serviceKeyPath, subkey, n);
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 0;
    // A department without a name is stored with an empty one, since ReadDepartment needs the
    // value to be there.
    const char* name = record.GetName() ? record.GetName() : "";
    DWORD code = DWORD(record.GetCode());
    LONG a = RegSetValueExA(key, "Department", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(strlen(name) + 1));
    LONG b = RegSetValueExA(key, "Code", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&code), sizeof code);
    RegCloseKey(key);
    return a == ERROR_SUCCESS && b == ERROR_SUCCESS;
}

void BCDepartmentList::ReadFromRegistry(const char* serviceKeyPath, const char* subkey)
{
    Clear();
    DWORD version;
    if (GetRegistryDword(HKEY_LOCAL_MACHINE, serviceKeyPath, subkey, "Version", &version))
        m_listVersion = int32_t(version);

    // The numbering has to be unbroken: with subkeys 1, 2 and 4, the list ends after 2.
    for (int i = 1;; ++i) {
        auto* d = new BCDepartment;
        if (!ReadDepartment(*d, serviceKeyPath, subkey, i)) {
            delete d;
            break;
        }
        m_items.push_back(d);
    }
}

void BCDepartmentList::WriteToRegistry(const char* serviceKeyPath, const char* subkey) const
{
    char path[300];
    snprintf(path, sizeof path, "%s%s", serviceKeyPath, subkey);
    // The old subkeys must go first: when a list shrinks from five to three, Department4 and
    // Department5 would otherwise be read back as part of it.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    for (size_t i = 0; i < m_items.size(); ++i)
        WriteDepartment(*m_items[i], serviceKeyPath, subkey, int(i + 1));
    SetRegistryDword(HKEY_LOCAL_MACHINE, serviceKeyPath, subkey, "Version", DWORD(m_listVersion));
}

void BCDepartmentList::AssignCodes()
{
    constexpr int32_t kHighestCode = 0x7FFFFFFE;
    ++m_listVersion;
    int32_t highest = 0;
    std::set<int32_t> used;
    for (const BCDepartment* d : m_items) {
        highest = d->GetCode() > highest ? d->GetCode() : highest;
        if (d->GetCode() > 0)
            used.insert(d->GetCode());
    }
    // With codes 5, 0, 3, 0 the new ones become 6 and 7. If 1, 2 and 2147483646 are taken, the
    // first new one gets 3.
    for (BCDepartment* d : m_items) {
        if (d->GetCode() != 0)
            continue;
        int32_t code;
        if (highest < kHighestCode) {
            code = ++highest;
        } else {
            code = 1;
            while (used.count(code))
                ++code;
        }
        d->SetCode(code);
        // Recorded so that the search for a free code gives the next new department a different
        // one.
        used.insert(code);
    }
}

void BCDepartmentList::NameOf(char* buffer, int length, int32_t code) const
{
    const char* name = "Unknown";
    for (const BCDepartment* d : m_items)
        if (d->GetCode() == code) {
            name = d->GetName() ? d->GetName() : "";
            break;
        }
    snprintf(buffer, size_t(length) + 1, "%s", name);
}

void BCDepartmentList::Serialize(ZCStream& stream, uint32_t mode)
{
    // The base reads only on "READ"; this list reads on every mode but "WRIT".
    BCSerializable::Serialize(stream, mode == ZC_MODE_WRIT ? ZC_MODE_WRIT : ZC_MODE_READ);
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(m_listVersion);
        stream.WriteInt(int32_t(m_items.size()));
        for (BCDepartment* d : m_items)
            d->Serialize(stream, mode);
        return;
    }
    m_listVersion = stream.ReadInt();
    int32_t count = stream.ReadInt();
    for (int32_t i = 0; i < count; ++i) {
        auto* d = new BCDepartment;
        try {
            d->Serialize(stream, mode);
        } catch (...) {
            // The record is not in the list yet, so Clear would never free it; those read before
            // it stay in the list.
            delete d;
            throw;
        }
        m_items.push_back(d);
    }
}

} // namespace kivbase
