// Copying and serialising file lists.
#include "BCFileList.h"
#include "TextHelpers.h"
#include "ZCException.h"

BCFileEntry::~BCFileEntry()
{
    delete[] m_name;
    delete[] m_baseDirectory;
    delete[] m_subDirectory;
}

void BCFileEntry::SetName(const char* name) { ReplaceString(&m_name, DupString(name)); }
void BCFileEntry::SetDirectory(const char* directory) { ReplaceString(&m_baseDirectory, DupString(directory)); }

void BCFileEntry::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(m_modified);
        stream.WriteString(m_name);
        stream.WriteString(m_baseDirectory);
        stream.WriteString(m_subDirectory);
        stream.WriteInt(m_directoryFlag);
        stream.WriteInt(m_size);
        return;
    }
    m_modified = stream.ReadInt();
    ReplaceString(&m_name, stream.ReadNewString());
    ReplaceString(&m_baseDirectory, stream.ReadNewString());
    ReplaceString(&m_subDirectory, stream.ReadNewString());
    m_directoryFlag = stream.ReadInt();
    m_size = stream.ReadInt();
}

BCFileEntry* BCFileEntry::Clone() const
{
    auto* copy = new BCFileEntry;
    copy->m_modified = m_modified;
    copy->m_name = DupString(m_name);
    copy->m_baseDirectory = DupString(m_baseDirectory);
    copy->m_subDirectory = DupString(m_subDirectory);
    copy->m_directoryFlag = m_directoryFlag;
    copy->m_size = m_size;
    return copy;
}

void BCFileList::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteInt(m_entries.GetCount());
        for (int i = 0; i < m_entries.GetCount(); ++i)
            EntryAt(i)->Serialize(stream, mode);
        stream.WriteInt(int32_t(m_totalSize));
        stream.WriteInt(m_directoryCount);
        return;
    }
    int32_t count = stream.ReadInt();
    if (count < 0)
        throw ZCException(1);
    for (int32_t i = 0; i < count; ++i) {
        auto* entry = new BCFileEntry;
        try {
            entry->Serialize(stream, mode);
        } catch (...) {
            delete entry;
            throw;
        }
        m_entries.Add(entry);
    }
    m_totalSize = uint32_t(stream.ReadInt());
    m_directoryCount = stream.ReadInt();
}

BCFileList* BCFileList::Clone() const
{
    auto* copy = new BCFileList;
    for (int i = 0; i < m_entries.GetCount(); ++i)
        copy->m_entries.Add(EntryAt(i)->Clone());
    copy->m_totalSize = m_totalSize;
    copy->m_directoryCount = m_directoryCount;
    return copy;
}

void BCFileList::RemoveAll()
{
    m_entries.DeleteAllObjects<BCFileEntry>();
    m_totalSize = 0;
    m_directoryCount = 0;
}

void DeleteFileList(BCFileList* list)
{
    if (!list)
        return;
    list->RemoveAll();
    delete list;
}
