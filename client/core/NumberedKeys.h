// Lists kept as numbered subkeys ("Server1", "Department1", ...) from 1
// without gaps: the key names and the load loop they share.
#pragma once
#include "BCPtrArray.h"
#include "Registry.h"
#include <cstdio>
#include <string>

// "%s%s\<prefix>%d".
inline std::string NumberedKey(const char* base, const char* sub, const char* prefix, int n)
{
    char key[512];
    snprintf(key, sizeof key, "%s%s\\%s%d", base ? base : "", sub ? sub : "", prefix, n);
    return key;
}

// Appends entries count + 1, count + 2, ... up to the first one that cannot
// be loaded, which is dropped.
template <class Entry>
void LoadNumberedEntries(BCPtrArray& list, const char* base, const char* sub)
{
    for (;;) {
        auto* entry = new Entry;
        if (!entry->Load(base, sub, list.GetCount() + 1)) {
            delete entry;
            return;
        }
        list.Add(entry);
    }
}

// Deletes the whole subtree, then writes entry i under number i + 1; an
// entry whose key cannot be made is skipped.
template <class Entry>
void SaveNumberedEntries(const BCPtrArray& list, const char* base, const char* sub)
{
    DeleteRegTree(HKEY_CURRENT_USER, (std::string(base ? base : "") + (sub ? sub : "")).c_str());
    for (int i = 0; i < list.GetCount(); ++i)
        static_cast<const Entry*>(list.GetAt(i))->Save(base, sub, i + 1);
}
