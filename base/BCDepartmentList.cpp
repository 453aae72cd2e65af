// Department list: registry read and stream form.
#include "BCDepartmentList.h"
#include "BCRegReader.h"
#include "StringUtil.h"
#include <cstdio>

namespace kivbase {

BCDepartment::BCDepartment(int32_t code, const char* name) : m_code(code), m_name(DuplicateString(name)) {}

BCDepartment::~BCDepartment() { delete[] m_name; }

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
    Clear();
    m_items.swap(other.m_items);
    m_listVersion = other.m_listVersion;
}

void BCDepartmentList::ReadFromRegistry(const char* serviceKeyPath, const char* subkey)
{
    Clear();
    DWORD version;
    if (GetRegistryDword(HKEY_LOCAL_MACHINE, serviceKeyPath, subkey, "Version", &version))
        m_listVersion = int32_t(version);

    for (int i = 1;; ++i) {
        char path[300];
        snprintf(path, sizeof path, "%s%s\\Department%d", serviceKeyPath, subkey, i);
        BCRegReader key;
        char name[260];
        DWORD code;
        if (!key.Open(HKEY_LOCAL_MACHINE, path) || !key.QueryString("Department", name, sizeof name)
            || !key.QueryDword("Code", &code))
            break;
        Add(int32_t(code), name);
    }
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
            delete d;
            throw;
        }
        m_items.push_back(d);
    }
}

} // namespace kivbase
