// File lists: collecting paths and trees, copying and serialising, and the
// Internet shortcut reader the core uses on dropped ".url" files.
#include "BCFileList.h"
#include "ZCException.h"
#include <cstdio>
#include <cstring>
#include <string>

// Gathers files and whole directory trees into one ordered list with running totals, copies and
// serialises such lists, and reads the target of Internet shortcuts. A path or a search result
// becomes an entry; AddEntry takes it over, counts it and walks a directory at once, which leads
// back here for what is found, so a directory stands before its contents. A sum above 0xFFFFFFFE
// is refused and the entry deleted: a list at 0xFFFFFFF0 takes 14 more bytes, not 15. When a walk
// fails, entries added before the failure stay in the list.
int BCFileList::AddEntry(BCFileEntry* entry)
{
    if (uint64_t(m_totalSize) + entry->m_size > 0xFFFFFFFEULL) {
        delete entry; // totals travel as 32 bits
        return 0;
    }
    m_entries.Add(entry);
    m_totalSize += entry->m_size;
    if (entry->IsDirectory()) {
        ++m_directoryCount;
        return AddDirectoryContents(*entry);
    }
    return 1;
}

int BCFileList::AddPath(const char* path)
{
    BCFileEntry* entry = new BCFileEntry();
    if (!entry->ReadStatus(path, 0)) {
        delete entry;
        return 0;
    }
    return AddEntry(entry);
}

int BCFileList::AddFoundEntry(const char* baseDirectory, const char* subDirectory, const WIN32_FIND_DATAA& found)
{
    // A file too large for the wire cannot be part of a transfer.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        && (found.nFileSizeHigh != 0 || found.nFileSizeLow == 0xFFFFFFFF))
        return 0;
    BCFileEntry* entry = new BCFileEntry();
    entry->InitFromFindData(baseDirectory, subDirectory, found);
    return AddEntry(entry);
}

int BCFileList::AddDirectoryContents(const BCFileEntry& directory)
{
    if (!directory.IsDirectory())
        return 1;
    char path[MAX_PATH];
    // Two bytes are held back for the "\*" appended below; a path that does not fit fails the
    // walk.
    if (!directory.GetFullPath(path, sizeof(path) - 2))
        return 0;
    strcat(path, "\\*");
    // The base stays the same for the whole tree while the sub-directory grows: children of "docs"
    // get "docs", and those of "old" inside it get "docs\old".
    std::string sub = directory.GetSubDirectory();
    sub = sub.empty() ? std::string(directory.GetName()) : sub + "\\" + directory.GetName();

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    // A directory that cannot be searched counts as empty and does not fail the walk.
    if (search == INVALID_HANDLE_VALUE)
        return 1;
    int result = 1;
    do {
        // The walk would enter the same directory again through ".". The continue still evaluates
        // the loop's condition, so the next entry is fetched.
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, ".."))
            continue;
        // Links and junctions are not followed: a loop would recurse for ever.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        if (!AddFoundEntry(directory.GetDirectory(), sub.c_str(), found)) {
            result = 0;
            break;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return result;
}

BCFileList* BCFileList::Clone() const
{
    BCFileList* copy = new BCFileList();
    for (int i = 0; i < GetCount(); ++i)
        copy->m_entries.Add(GetAt(i)->Clone());
    // Totals are copied, not added up again, because AppendEntry adds entries without counting
    // them.
    copy->m_totalSize = m_totalSize;
    copy->m_directoryCount = m_directoryCount;
    return copy;
}

void BCFileList::RemoveAll()
{
    // The objects go while the array still holds their addresses; emptying it afterwards keeps the
    // destructor, which runs this again, from deleting them twice.
    m_entries.DeleteAllObjects<BCFileEntry>();
    m_entries.RemoveAll();
    m_totalSize = 0;
    m_directoryCount = 0;
}

void BCFileList::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteLong(GetCount());
        for (int i = 0; i < GetCount(); ++i)
            GetAt(i)->Serialize(stream, mode);
        stream.WriteLong(int32_t(GetTotalBytes()));
        stream.WriteLong(int32_t(m_directoryCount));
        return;
    }
    // Whole or nothing: entries are appended only once the record has been
    // read to its end.
    int32_t count = stream.ReadLong();
    if (count < 0)
        throw ZCException(1);
    BCFileList read;
    for (int32_t i = 0; i < count; ++i) {
        BCFileEntry* entry = new BCFileEntry();
        // The local list owns the entry before it is read, so a throw deletes it along with the
        // earlier ones.
        read.m_entries.Add(entry);
        entry->Serialize(stream, mode);
    }
    uint32_t total = uint32_t(stream.ReadLong());
    uint32_t directories = uint32_t(stream.ReadLong());
    for (int i = 0; i < read.GetCount(); ++i)
        m_entries.Add(read.GetAt(i));
    // This drops the pointers without deleting the entries, which now belong to this list;
    // otherwise the local list's destructor would delete them.
    read.m_entries.RemoveAll();
    m_totalSize += total;
    m_directoryCount += directories;
}

void DeleteFileList(BCFileList* list)
{
    if (!list)
        return;
    list->RemoveAll();
    delete list;
}

int ReadUrlShortcut(const char* path, char* buffer, int length)
{
    if (!path || !buffer || length <= 0)
        return 0;
    size_t n = strlen(path);
    if (n < 4 || _stricmp(path + n - 4, ".url") != 0)
        return 0;
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    char line[2048];
    bool inSection = false;
    while (fgets(line, sizeof(line), file)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (!inSection) {
            inSection = _stricmp(line, "[InternetShortcut]") == 0;
            continue;
        }
        if (_strnicmp(line, "url=", 4) == 0) {
            // A longer target is cut to length - 1 characters, and the next line supplies the
            // terminator that strncpy then leaves out.
            strncpy(buffer, line + 4, size_t(length - 1));
            buffer[length - 1] = '\0';
        }
        // One line after the section header is examined, whatever it holds. The result is 1 even
        // without a target, so a caller should set the buffer beforehand.
        break;
    }
    fclose(file);
    return 1;
}
