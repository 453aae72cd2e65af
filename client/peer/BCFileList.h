// The entries of one file transfer in the order they are sent, with the
// total number of bytes and the number of directories; a chosen directory
// brings its whole tree.
#pragma once
#include <windows.h>
#include "BCFileEntry.h"
#include "BCPtrArray.h"
#include <cstdint>

class BCFileList {
public:
    BCFileList() = default;
    // Entries still held are deleted with the list.
    ~BCFileList() { RemoveAll(); }
    BCFileList(const BCFileList&) = delete;
    BCFileList& operator=(const BCFileList&) = delete;

    // 0 when the path's status cannot be read, the tree walk failed or the
    // totals would no longer fit 32 bits (the entry is then not added).
    int AddPath(const char* path);
    int AddFoundEntry(const char* baseDirectory, const char* subDirectory, const WIN32_FIND_DATAA& found);
    int AddDirectoryContents(const BCFileEntry& directory);
    BCFileList* Clone() const;
    void AppendEntry(BCFileEntry* entry) { m_entries.Add(entry); }
    // Deletes every entry and zeroes both totals.
    void RemoveAll();
    // Written with "WRIT", read with any other mode; reading appends.
    void Serialize(ZCStream& stream, uint32_t mode);

    int GetCount() const { return m_entries.GetCount(); }
    BCFileEntry* GetAt(int index) const { return static_cast<BCFileEntry*>(m_entries.GetAt(index)); }
    BCFileEntry* EntryAt(int index) const { return GetAt(index); }
    uint32_t GetTotalBytes() const { return m_totalSize; }
    uint32_t GetDirectoryCount() const { return m_directoryCount; }

    BCPtrArray m_entries;
    uint32_t m_totalSize = 0; // never more than 32 bits hold: bigger lists are refused
    uint32_t m_directoryCount = 0;

private:
    // Appends an entry that has been read, with its tree; deletes it when
    // it may not be added.
    int AddEntry(BCFileEntry* entry);
};

// Deletes a list with its entries.
void DeleteFileList(BCFileList* list);

// The target of an Internet shortcut (".url") file: 1 when the file was
// read (the buffer keeps its text when no "url=" line follows the section),
// 0 when the name does not end in ".url" or the file cannot be read.
int ReadUrlShortcut(const char* path, char* buffer, int length);
