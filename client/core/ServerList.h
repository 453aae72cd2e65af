// The owner's servers in connection order, kept under "Prefs\Servers" as
// "Server1", "Server2", ... with "Host", "Port" and, for a server that the
// network distributed, "Version".
#pragma once
#include "BCPtrArray.h"
#include <cstdint>

class BCServerEntry {
public:
    BCServerEntry() = default;
    BCServerEntry(const char* host, int32_t port, int32_t version);
    BCServerEntry(const BCServerEntry& other);
    BCServerEntry& operator=(const BCServerEntry&) = delete;
    ~BCServerEntry() { delete[] m_host; }

    void SetHost(const char* host);
    // Exact, case-sensitive hosts (two missing ones are equal) and equal ports.
    bool Matches(const char* host, int32_t port) const;
    bool Equals(const BCServerEntry& other) const { return Matches(other.m_host, other.m_port); }
    // On the key "%s%s\Server%d".
    int Load(const char* base, const char* sub, int n);
    int Save(const char* base, const char* sub, int n) const;

    int32_t m_version = -1; // -1 for the user's own and the default
    char* m_host = nullptr;
    int32_t m_port = 0;
};

class BCServerList : public BCPtrArray {
public:
    BCServerList() = default;
    ~BCServerList() { DeleteAll(); }

    BCServerEntry* At(int index) const { return static_cast<BCServerEntry*>(GetAt(index)); }
    // Appends the entries stored, up to the first incomplete one; an empty
    // list then gets the default server.
    void Load(const char* base, const char* sub);
    // Rewrites the whole subtree, numbering from 1.
    void Save(const char* base, const char* sub) const;
    // The first entry of that version and its index (the count when none).
    BCServerEntry* Find(int32_t version, int* index = nullptr) const;
    BCServerEntry* FindEqual(const BCServerEntry& entry, int* index = nullptr) const;
    BCServerEntry* FindByHostPort(const char* host, int32_t port, int* index = nullptr) const;
    void DeleteAll() { DeleteAllObjects<BCServerEntry>(); }

private:
    template <class Test>
    BCServerEntry* FindFirst(Test test, int* index) const;
};
