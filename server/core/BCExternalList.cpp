// Reading Externals.Conf and finding the next definition for a client.
#include "BCExternalList.h"
#include "BCRegReader.h"
#include "ServerCommands.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include <cstring>
#include <new>

// Loads definitions from a file into a list that owns them, then hands them out one at a time to a
// caller that names the last number it has. LoadExternals empties the list, reads with
// ReadExternal until a record fails, and keeps those whose ExternalReplySize fits a packet body.
// FindNextExternal then walks what was kept, in file order. A record's strings go in and out of it
// through ReplaceString, and pointers to records stay good until ClearExternals.
BCExternal::~BCExternal()
{
    ReplaceString(&name, nullptr);
    for (char*& text : texts)
        ReplaceString(&text, nullptr);
}

uint32_t ExternalReplySize(const BCExternal& record)
{
    // A string costs two bytes ahead of its characters and one behind; null counts as empty. Name
    // "abc" with four null texts gives 4 + 4 + 2 + 3 + 1 = 14, plus 4 * 3, so 26.
    uint32_t size = 4 + 4 + 2 + uint32_t(record.name ? strlen(record.name) : 0) + 1;
    for (const char* text : record.texts)
        size += 2 + uint32_t(text ? strlen(text) : 0) + 1;
    return size;
}

void BCExternalList::ReadExternal(ZCStream& stream, BCExternal& record)
{
    // The order of the reads is the file format and must match WriteExternal field by field.
    record.number = stream.ReadInt();
    record.present = stream.ReadInt();
    ReplaceString(&record.name, stream.ReadNewString());
    record.type = stream.ReadInt();
    for (char*& text : record.texts)
        ReplaceString(&text, stream.ReadNewString());
}

void BCExternalList::WriteExternal(ZCStream& stream, const BCExternal& record)
{
    stream.WriteInt(record.number);
    stream.WriteInt(record.present);
    stream.WriteString(record.name);
    stream.WriteInt(record.type);
    for (const char* text : record.texts)
        stream.WriteString(text);
}

int BCExternalList::LoadExternals(const char* path)
{
    ClearExternals();
    ZCFileStream file;
    try {
        file.Open(path, ZC_MODE_READ);
    } catch (const ZCException&) {
        return 0;
    }
    for (;;) {
        auto* record = new (std::nothrow) BCExternal;
        if (!record)
            break;
        try {
            ReadExternal(file, *record);
        } catch (const ZCException&) {
            // Strings read before the failure go with the record's destructor.
            delete record; // the end of the file, or a short last record
            break;
        }
        // A definition must travel in one 130 (sub-code first).
        if (2 + ExternalReplySize(*record) > uint32_t(BC_MAX_BODY)) {
            delete record;
            continue;
        }
        m_items.push_back(record);
        // Set only for a kept record, so one skipped for its size never shows as the version.
        m_version = record->number;
    }
    file.Close();
    return int(m_items.size());
}

const BCExternal* BCExternalList::FindNextExternal(int32_t n) const
{
    // A client that passes back the last number it got reaches every record only if numbers ascend
    // in the file: with 3, 5, 9 it gets 5 after 3 and null after 9.
    for (const BCExternal* record : m_items)
        if (record->number > n)
            return record;
    return nullptr;
}

void BCExternalList::ClearExternals()
{
    for (BCExternal* record : m_items)
        delete record;
    m_items.clear();
    m_version = 0;
}
