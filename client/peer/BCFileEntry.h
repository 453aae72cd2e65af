// One entry of a file transfer: a file or a directory, with the pieces of
// its path kept apart (base directory, sub-directory below the transfer's
// base, name) so that the receiver rebuilds the tree under its own target.
#pragma once
#include <windows.h>
#include "ZCStream.h"
#include <cstdint>

class BCFileEntry {
public:
    BCFileEntry() = default;
    ~BCFileEntry();
    BCFileEntry(const BCFileEntry&) = delete;
    BCFileEntry& operator=(const BCFileEntry&) = delete;

    // Reads the path's size, directory flag and modification time unless
    // keep is set, then splits the path. 0 when the status cannot be read
    // (or the file is 4 GiB or larger) and keep is not set.
    int ReadStatus(const char* path, int keep);
    void InitFromFindData(const char* baseDirectory, const char* subDirectory, const WIN32_FIND_DATAA& found);
    void SetName(const char* text);
    void SetDirectory(const char* text);
    void SetSubDirectory(const char* text);
    // "%s%s\" of base and sub-directory (or the base alone); null when it
    // does not fit the buffer.
    char* GetTargetDirectory(char* buffer, int size) const;
    // "%s%s\%s" of base, sub-directory and name (or "%s%s" of base and name);
    // null when it does not fit the buffer.
    char* GetFullPath(char* buffer, int size) const;
    BCFileEntry* Clone() const;
    // Written with "WRIT", read with any other mode.
    void Serialize(ZCStream& stream, uint32_t mode);

    const char* GetName() const { return m_name ? m_name : ""; }
    const char* GetDirectory() const { return m_baseDirectory ? m_baseDirectory : ""; }
    const char* GetSubDirectory() const { return m_subDirectory ? m_subDirectory : ""; }
    bool IsDirectory() const { return m_directoryFlag == 1; }

    int32_t m_modified = 0;       // modification time, time_t
    int32_t m_directoryFlag = 2;  // 0 file, 1 directory, 2 not yet read
    uint32_t m_size = 0xFFFFFFFF; // bytes; all ones until read

    // Owned texts; the setters replace them.
    char* m_name = nullptr;
    char* m_baseDirectory = nullptr; // ends with a backslash
    char* m_subDirectory = nullptr;
};

// A FILETIME as seconds since 1970 (UTC), clamped to the 32-bit range.
int32_t FileTimeToTimeT(const FILETIME& time);
