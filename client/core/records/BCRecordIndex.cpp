// The record index in memory and in its file.
#include "BCRecordIndex.h"
#include "RecordFileOps.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include "ZCMemoryStream.h"
#include <algorithm>
#include <cstring>

namespace {

// Every record holds at least its version word and its check.
constexpr uint32_t MIN_RECORD = 2 + RECORD_CHECK_SIZE;
// Load deciphers an index of version 103 or lower even if the pair is set up as plain; from 104 on
// the flag decides.
constexpr uint16_t LAST_ALWAYS_ENCIPHERED = 103;

// The low byte goes first: 0x0102 becomes 02 01 00 00.
void PutInt(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

// Returns the number of freed entries, or -1 for damage. Entries are added to those already in the
// list, and after -1 the ones read so far remain, so the caller clears the index before and after
// a failure.
int BCRecordIndex::Load(ZCMemoryStream& stream, const BCRecordKey& key)
{
    int size = stream.GetCapacity();
    uint16_t version = uint16_t(stream.ReadShort());
    m_initialValue = uint32_t(stream.ReadInt());
    bool enciphered = version <= LAST_ALWAYS_ENCIPHERED || m_enciphered;
    // The version and the first copy of the initial value, six bytes together, are never
    // enciphered, as they are needed to decipher the rest.
    if (enciphered && !ApplyRecordCipher(key, m_initialValue, stream.GetBuffer() + 6, size - 6))
        return -1;
    // The second copy lies in the enciphered part, so a wrong key shows up here as a mismatch.
    if (uint32_t(stream.ReadInt()) != m_initialValue)
        return -1;
    // An entry takes 8 bytes, a key and an offset. After the ten header bytes that BuildImage
    // writes, 34 bytes hold three; a bare header is a valid empty index.
    int n = (size - RECORD_INDEX_HEADER) / 8;
    if (n < 1)
        return 0;
    int freed = 0;
    for (int i = 0; i < n; ++i) {
        auto* entry = new BCIndexEntry;
        entry->key = stream.ReadInt();
        entry->offset = uint32_t(stream.ReadInt());
        // Added before it is judged, so that Clear also deletes the entries of a damaged index.
        Append(entry);
        if (entry->key == RECORD_KEY_FREE)
            ++freed;
        if (entry->key == RECORD_KEY_END && i < n - 1) {
            // Bytes after a plain index's end marker are left-overs; in an
            // enciphered index every entry was written, so this is damage.
            if (enciphered)
                return -1;
            break;
        }
    }
    // An index cut short lacks its end marker and is refused.
    return GetLast()->key == RECORD_KEY_END ? freed : -1;
}

// If given, offsets must have one element per entry of the list, counting the free ones that
// dropFree leaves out.
bool BCRecordIndex::BuildImage(std::vector<uint8_t>& image, const BCRecordKey& key,
                               const std::vector<uint32_t>* offsets, bool dropFree) const
{
    image.clear();
    image.push_back(uint8_t(RECORD_FILE_VERSION));
    image.push_back(uint8_t(RECORD_FILE_VERSION >> 8));
    // Looking at one entry per chain is enough, since a chain holds a single key and is erased
    // when it becomes empty.
    bool empty = dropFree && std::none_of(m_chains.begin(), m_chains.end(), [](const auto& chain) {
                     int32_t key = chain->Front()->key;
                     return key != RECORD_KEY_FREE && key != RECORD_KEY_END;
                 });
    // Compaction that leaves nothing starts over with a cleared index.
    uint32_t initialValue = empty ? 0 : m_initialValue;
    PutInt(image, initialValue);
    PutInt(image, initialValue);
    if (!empty) {
        size_t i = 0;
        for (const BCIndexEntry* e : m_entries) {
            // Counted before the skip, so that offsets still match after a free entry was left
            // out.
            size_t at = i++;
            if (dropFree && e->key == RECORD_KEY_FREE)
                continue;
            PutInt(image, uint32_t(e->key));
            PutInt(image, offsets ? (*offsets)[at] : e->offset);
        }
    }
    if (m_enciphered)
        return ApplyRecordCipher(key, initialValue, image.data() + 6, int(image.size()) - 6);
    return true;
}

int BCRecordIndex::Save(const std::string& fileName, const BCRecordKey& key)
{
    std::vector<uint8_t> image;
    return BuildImage(image, key) && ReplaceRecordFile(fileName, image.data(), int(image.size())) ? 1 : 0;
}

// Writes just the last two entries. Frees not yet flushed are not included and still need a Save.
// An enciphered index is enciphered as one block, so it is written whole.
int BCRecordIndex::SaveTail(const std::string& fileName, const BCRecordKey& key)
{
    if (m_enciphered || GetCount() < 2)
        return Save(fileName, key);
    BCIndexEntry* marker = GetLast();
    BCIndexEntry* record = marker->Previous();
    // With five entries the record goes to 8 * 3 + 10 = 34, the place of the old end marker, and
    // the new marker to 42.
    long position = 8L * (GetCount() - 2) + RECORD_INDEX_HEADER;
    try {
        ZCFileStream file;
        file.Open(fileName.c_str(), ZC_MODE_UPDT);
        // The new end marker goes first: should the second write fail, the
        // old marker still ends the index before the unfinished record.
        if (!file.Seek(position + 8))
            return 0;
        file.WriteInt(marker->key);
        file.WriteInt(int32_t(marker->offset));
        if (!file.Seek(position)) // flushes the marker
            return 0;
        file.WriteInt(record->key);
        file.WriteInt(int32_t(record->offset));
        if (!file.Flush())
            return 0;
        file.Close();
        return 1;
    } catch (const ZCException&) {
        return 0;
    }
}

// The old end marker becomes the record, as its offset is already where the data was written, and
// a new marker is added behind it. On failure the index in memory is put back.
BCIndexEntry* BCRecordIndex::AddEntry(int32_t key, uint32_t length, void* object, const std::string& fileName,
                                      const BCRecordKey& keyBytes)
{
    if (!GetLast()) {
        auto* record = new BCIndexEntry;
        record->key = key;
        record->object = object;
        auto* marker = new BCIndexEntry;
        marker->key = RECORD_KEY_END;
        marker->offset = length;
        Append(record);
        Append(marker);
        if (Save(fileName, keyBytes))
            return record;
        // Leaves no end marker, so the next store again starts a new pair.
        Clear();
        return nullptr;
    }
    BCIndexEntry* record = GetLast();
    auto* marker = new BCIndexEntry;
    marker->key = RECORD_KEY_END;
    marker->offset = record->offset + length;
    Rekey(record, key, object);
    Append(marker);
    if (SaveTail(fileName, keyBytes))
        return record;
    // Undone in reverse: the marker leaves both the list and its chain before it is deleted, then
    // the record becomes the end marker again at its unchanged offset.
    Unlink(marker);
    UnlinkFromChain(marker);
    delete marker;
    Rekey(record, RECORD_KEY_END, nullptr);
    return nullptr;
}

int BCRecordIndex::FindChain(int32_t key) const
{
    for (size_t i = 0; i < m_chains.size(); ++i)
        if (m_chains[i]->Front()->key == key)
            return int(i);
    return -1;
}

BCIndexEntry* BCRecordIndex::FirstOfKey(int32_t key) const
{
    int chain = FindChain(key);
    return chain < 0 ? nullptr : m_chains[size_t(chain)]->Front();
}

int BCRecordIndex::CountKey(int32_t key) const
{
    int chain = FindChain(key);
    return chain < 0 ? 0 : m_chains[size_t(chain)]->GetCount();
}

// Each Rekey takes the front entry out of the chain until the chain is gone. The free key must be
// refused, as its entries would return to the same chain and the loop would not end.
int BCRecordIndex::FreeKey(int32_t key)
{
    if (key == RECORD_KEY_FREE || key == RECORD_KEY_END)
        return 0;
    int n = 0;
    while (BCIndexEntry* e = FirstOfKey(key)) {
        Rekey(e, RECORD_KEY_FREE, nullptr);
        ++n;
    }
    return n;
}

// Entries go in at the front, so FirstOfKey gives the one added last.
void BCRecordIndex::LinkIntoChain(BCIndexEntry* entry)
{
    int chain = FindChain(entry->key);
    if (chain < 0) {
        m_chains.push_back(std::make_unique<BCIndexChain>());
        chain = int(m_chains.size()) - 1;
    }
    m_chains[size_t(chain)]->PushFront(entry);
}

// Must run while the entry still has the key it was linked under, because the chain is found by
// that key. Empty chains are erased so that Front always has an entry.
void BCRecordIndex::UnlinkFromChain(BCIndexEntry* entry)
{
    if (!BCIndexChain::IsLinked(entry))
        return;
    int chain = FindChain(entry->key);
    if (chain < 0)
        return;
    m_chains[size_t(chain)]->Remove(entry);
    if (m_chains[size_t(chain)]->IsEmpty())
        m_chains.erase(m_chains.begin() + chain);
}

void BCRecordIndex::Rekey(BCIndexEntry* entry, int32_t key, void* object)
{
    UnlinkFromChain(entry);
    entry->key = key;
    entry->object = object;
    LinkIntoChain(entry);
}

void BCRecordIndex::Append(BCIndexEntry* entry)
{
    m_entries.PushBack(entry);
    LinkIntoChain(entry);
}

void BCRecordIndex::Unlink(BCIndexEntry* entry) { m_entries.Remove(entry); }

// New offsets must be set first. With records at 0 and 50 and a freed one at 20, dropping it alone
// would make the first record 50 bytes long instead of 20.
void BCRecordIndex::DropFreeChain()
{
    while (BCIndexEntry* e = FirstOfKey(RECORD_KEY_FREE)) {
        UnlinkFromChain(e);
        Unlink(e);
        delete e;
    }
}

void BCRecordIndex::Clear()
{
    // The chains go before the entries they link are deleted. Entry pointers held by callers are
    // invalid after this.
    m_chains.clear();
    while (BCIndexEntry* e = m_entries.PopFront())
        delete e;
    m_initialValue = 0;
}

bool BCRecordIndex::FitsData(long long dataSize) const
{
    if (!GetLast())
        return true;
    // The order is tested before the subtraction, which is unsigned and would wrap to a huge
    // length if an offset went backwards.
    for (const BCIndexEntry* e = GetFirst(); e->Next(); e = e->Next())
        if (e->Next()->offset < e->offset || e->Next()->offset - e->offset < MIN_RECORD)
            return false;
    // Data beyond the marker is allowed; a store whose index could not be saved leaves some.
    return (long long)GetLast()->offset <= dataSize;
}

// Measured up to the next entry, check included: offsets 120 and 150 give 30. Freed entries must
// therefore stay in the list until compaction.
int BCRecordIndex::RecordLength(const BCIndexEntry* entry) const
{
    return entry && entry->Next() ? int(entry->Next()->offset - entry->offset) : 0;
}
