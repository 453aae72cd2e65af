// Loading and saving the owner's server list.
#include "ServerList.h"
#include "ClientGlobals.h"
#include "NumberedKeys.h"
#include "Registry.h"
#include "StringUtil.h"
#include "TextHelpers.h"
#include <string>

// Holds servers as host, port and version, and moves them between the registry and the list. Each
// entry owns its copy of the host text. An entry loads or saves one numbered key, while the list
// runs through the numbers with shared helpers. The searches share FindFirst and differ only in
// the test they pass.
BCServerEntry::BCServerEntry(const char* host, int32_t port, int32_t version)
    : m_version(version), m_host(DupString(host)), m_port(port)
{
}

BCServerEntry::BCServerEntry(const BCServerEntry& other)
    : m_version(other.m_version), m_host(DupString(other.m_host)), m_port(other.m_port)
{
}

void BCServerEntry::SetHost(const char* host) { ReplaceString(&m_host, DupString(host)); }

bool BCServerEntry::Matches(const char* host, int32_t port) const
{
    return CompareStrings(m_host, host) == 0 && m_port == port;
}

int BCServerEntry::Load(const char* base, const char* sub, int n)
{
    BCRegKey key;
    char host[260];
    DWORD port, version;
    // Host and Port are both required. The entry is changed only after both were read, so a failed
    // load leaves it as it was.
    if (!key.OpenKey(HKEY_CURRENT_USER, NumberedKey(base, sub, "Server", n).c_str())
        || !key.ReadString("Host", host, sizeof host) || !key.ReadDword("Port", &port))
        return 0;
    SetHost(host);
    m_port = int32_t(port);
    m_version = key.ReadDword("Version", &version) ? int32_t(version) : -1;
    return 1;
}

int BCServerEntry::Save(const char* base, const char* sub, int n) const
{
    BCRegKey key;
    if (!key.CreateKey(HKEY_CURRENT_USER, NumberedKey(base, sub, "Server", n).c_str()))
        return 0;
    int ok = key.WriteString("Host", m_host) && key.WriteDword("Port", DWORD(m_port));
    // Version -1 is not written, and Load turns a missing value back into -1.
    if (ok && m_version != -1)
        ok = key.WriteDword("Version", DWORD(m_version));
    return ok;
}

void BCServerList::Load(const char* base, const char* sub)
{
    LoadNumberedEntries<BCServerEntry>(*this, base, sub);
    // Counts what the list holds after loading, so the default is added only when it is still
    // empty.
    if (GetCount() == 0)
        Add(new BCServerEntry(g_defaultServerHost ? g_defaultServerHost : "Enter Your Server IP", g_defaultServerPort,
                              -1));
}

void BCServerList::Save(const char* base, const char* sub) const
{
    SaveNumberedEntries<BCServerEntry>(*this, base, sub);
}

template <class Test>
BCServerEntry* BCServerList::FindFirst(Test test, int* index) const
{
    int i = 0;
    for (; i < GetCount(); ++i)
        if (test(*At(i)))
            break;
    // Set without a match too; the index then equals the count.
    if (index)
        *index = i;
    return i < GetCount() ? At(i) : nullptr;
}

BCServerEntry* BCServerList::Find(int32_t version, int* index) const
{
    return FindFirst([&](const BCServerEntry& e) { return e.m_version == version; }, index);
}

BCServerEntry* BCServerList::FindEqual(const BCServerEntry& entry, int* index) const
{
    // Compares host and port only; entries with different versions can be equal.
    return FindFirst([&](const BCServerEntry& e) { return e.Equals(entry); }, index);
}

BCServerEntry* BCServerList::FindByHostPort(const char* host, int32_t port, int* index) const
{
    return FindFirst([&](const BCServerEntry& e) { return e.Matches(host, port); }, index);
}
