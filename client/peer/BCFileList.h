// The list of files of a file transfer: entries with their path in pieces
// (base folder, sub-folder below the transfer's base, name) so that the
// receiver can rebuild the tree, the total bytes and the folder count.
#pragma once
#include "BCPtrArray.h"
#include "ZCStream.h"
#include <cstdint>

class BCFileEntry {
public:
    BCFileEntry() = default;
    ~BCFileEntry();
    BCFileEntry(const BCFileEntry&) = delete;
    BCFileEntry& operator=(const BCFileEntry&) = delete;

    void Serialize(ZCStream& stream, uint32_t mode);
    BCFileEntry* Clone() const;
    void SetName(const char* name);
    void SetDirectory(const char* directory);

    int32_t m_modified = 0;
    char* m_name = nullptr;
    char* m_baseDirectory = nullptr;
    char* m_subDirectory = nullptr;
    int32_t m_directoryFlag = 2; // 0 file, 1 folder, 2 not yet read
    int32_t m_size = -1;
};

class BCFileList {
public:
    BCFileList() = default;
    // Frees only the array: owners delete the entries first (RemoveAll).
    ~BCFileList() = default;
    BCFileList(const BCFileList&) = delete;
    BCFileList& operator=(const BCFileList&) = delete;

    // Reading appends the entries read.
    void Serialize(ZCStream& stream, uint32_t mode);
    BCFileList* Clone() const;
    void AppendEntry(BCFileEntry* entry) { m_entries.Add(entry); }
    // Deletes the entries and zeroes both totals.
    void RemoveAll();
    BCFileEntry* EntryAt(int index) const { return static_cast<BCFileEntry*>(m_entries.GetAt(index)); }

    BCPtrArray m_entries;
    uint32_t m_totalSize = 0;
    int32_t m_directoryCount = 0;
};

// Deletes a list with its entries.
void DeleteFileList(BCFileList* list);
