// Departments in the registry and from the server's packets.
#include "Departments.h"
#include "NumberedKeys.h"
#include "Registry.h"
#include "TextHelpers.h"
#include "ZCException.h"

namespace {
// Moves the department list between memory, the registry and a server packet. A packet replaces
// the version and the list in memory only; Save writes both to the registry and Load brings them
// back, while the PIN header text has its own pair of calls. BCDepartmentInfo takes its registry
// paths from g_ownerKey, so that has to name the right owner before loading or saving.
const char* const kDepartmentsKey = "Prefs\\Departments";
}

int BCDepartment::Load(const char* base, const char* sub, int n)
{
    BCRegKey key;
    char text[260];
    DWORD value;
    // Both values are read before a field changes, so a failed load leaves the entry as it was.
    if (!key.OpenKey(HKEY_CURRENT_USER, NumberedKey(base, sub, "Department", n).c_str())
        || !key.ReadString("Department", text, sizeof text) || !key.ReadDword("Code", &value))
        return 0;
    ReplaceString(&name, DupString(text));
    code = int32_t(value);
    return 1;
}

int BCDepartment::Save(const char* base, const char* sub, int n) const
{
    BCRegKey key;
    return key.CreateKey(HKEY_CURRENT_USER, NumberedKey(base, sub, "Department", n).c_str())
           && key.WriteString("Department", name) && key.WriteDword("Code", DWORD(code));
}

void BCDepartment::Read(ZCStream& stream)
{
    code = stream.ReadInt();
    ReplaceString(&name, stream.ReadNewString());
}

void BCDepartmentList::Load(const char* base, const char* sub) { LoadNumberedEntries<BCDepartment>(*this, base, sub); }

void BCDepartmentList::Save(const char* base, const char* sub) const
{
    SaveNumberedEntries<BCDepartment>(*this, base, sub);
}

void BCDepartmentList::ReadFromPacket(ZCStream& stream)
{
    DeleteAll();
    try {
        int32_t count = stream.ReadInt();
        // A zero or negative count adds nothing and leaves the list empty.
        for (int32_t i = 0; i < count; ++i) {
            auto* department = new BCDepartment;
            try {
                department->Read(stream);
            } catch (...) {
                // The entry is not in the list yet, so DeleteAll would never reach it.
                delete department;
                throw;
            }
            Add(department);
        }
    } catch (const ZCException&) {
        // The entries read so far stay.
    }
}

const char* BCDepartmentList::GetName(int32_t code) const
{
    // A matching entry without a name gives an empty text; "Not Entered" is for codes that are not
    // in the list.
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->code == code)
            return At(i)->name ? At(i)->name : "";
    return "Not Entered";
}

void BCDepartmentInfo::Load()
{
    DWORD version;
    // A missing version value keeps the m_version already held.
    if (ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Departments Version", &version))
        m_version = int32_t(version);
    m_departments.Load(g_ownerKey, kDepartmentsKey);
}

void BCDepartmentInfo::Save() const
{
    m_departments.Save(g_ownerKey, kDepartmentsKey);
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Departments Version", DWORD(m_version));
}

void BCDepartmentInfo::ReadFromPacket(int32_t version, ZCStream& stream)
{
    m_version = version;
    m_departments.ReadFromPacket(stream);
}

void BCDepartmentInfo::LoadPinHeader()
{
    char text[261];
    if (ReadRegString(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "PINHeader", text, sizeof text))
        ReplaceString(&m_pinHeader, DupString(text));
}

void BCDepartmentInfo::SavePinHeader() const
{
    if (m_pinHeader)
        WriteRegString(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "PINHeader", m_pinHeader);
}

void BCDepartmentInfo::Clear()
{
    m_version = 0;
    m_departments.DeleteAll();
    ReplaceString(&m_pinHeader, nullptr);
}

void ReplaceStringFromStream(char** field, ZCStream& stream)
{
    try {
        // The string is read before ReplaceString is entered, so a throw leaves the field
        // untouched.
        ReplaceString(field, stream.ReadNewString());
    } catch (const ZCException&) {
    }
}
