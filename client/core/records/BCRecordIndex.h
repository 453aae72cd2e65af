// The index of a record file pair: entries in file order, each a key and
// the record's offset in the data file, chained per key newest first, with
// the end marker (key 0, offset = length of the data) last.
#pragma once
#include "BCIntrusiveList.h"
#include "RecordCipher.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZCMemoryStream;

constexpr int32_t RECORD_KEY_END = 0;   // the end marker's key
constexpr int32_t RECORD_KEY_FREE = -1; // a freed record
constexpr uint16_t RECORD_FILE_VERSION = 122;
constexpr int RECORD_INDEX_HEADER = 10; // version, initial value, its copy

struct BCIndexEntry {
    int32_t key = RECORD_KEY_FREE;
    uint32_t offset = 0;
    void* object = nullptr; // last read or written through this entry; not owned
    BCListLink m_link;      // file order
    BCListLink m_keyLink;   // the chain of its key, newest first

    BCIndexEntry* Next() const;
    BCIndexEntry* Previous() const;
    BCIndexEntry* NextOfKey() const; // older entry of the same key
};

using BCIndexOrder = BCIntrusiveList<BCIndexEntry>;
using BCIndexChain = BCIntrusiveList<BCIndexEntry, &BCIndexEntry::m_keyLink>;

inline BCIndexEntry* BCIndexEntry::Next() const { return BCIndexOrder::Next(this); }
inline BCIndexEntry* BCIndexEntry::Previous() const { return BCIndexOrder::Prev(this); }
inline BCIndexEntry* BCIndexEntry::NextOfKey() const { return BCIndexChain::Next(this); }

class BCRecordIndex {
public:
    BCRecordIndex() = default;
    ~BCRecordIndex() { Clear(); }
    BCRecordIndex(const BCRecordIndex&) = delete;
    BCRecordIndex& operator=(const BCRecordIndex&) = delete;

    // Freed entries, or -1 when the copy of the initial value does not match
    // or the entries do not make a sound index. Throws ZCException on a
    // short stream.
    int Load(ZCMemoryStream& stream, const BCRecordKey& key);
    int Save(const std::string& fileName, const BCRecordKey& key);
    // Writes only the last two entries of a plain index (the one just added
    // and the end marker); an enciphered index is saved whole.
    int SaveTail(const std::string& fileName, const BCRecordKey& key);
    // The whole index file as Save writes it; with offsets given (one per
    // entry in file order, freed ones included) and dropFree, as it will
    // be after compaction.
    bool BuildImage(std::vector<uint8_t>& image, const BCRecordKey& key, const std::vector<uint32_t>* offsets = nullptr,
                    bool dropFree = false) const;
    // The record's entry, or null with the index as it was.
    BCIndexEntry* AddEntry(int32_t key, uint32_t length, void* object, const std::string& fileName,
                           const BCRecordKey& keyBytes);

    int FindChain(int32_t key) const;
    BCIndexEntry* FirstOfKey(int32_t key) const;
    int HasKey(int32_t key) const { return FindChain(key) >= 0; }
    int CountKey(int32_t key) const;
    int FreeKey(int32_t key);
    void Rekey(BCIndexEntry* entry, int32_t key, void* object);
    void Append(BCIndexEntry* entry);
    void Unlink(BCIndexEntry* entry);
    void DropFreeChain();
    void Clear();

    // Offsets ascend by at least a version word and a check, and the end
    // marker lies inside data of the given size.
    bool FitsData(long long dataSize) const;
    int RecordLength(const BCIndexEntry* entry) const;

    uint32_t GetInitialValue() const { return m_initialValue; }
    void SetInitialValue(uint32_t value) { m_initialValue = value; }
    int IsEnciphered() const { return m_enciphered; }
    void SetEnciphered(int flag) { m_enciphered = flag; }
    int GetCount() const { return m_entries.GetCount(); }
    BCIndexEntry* GetFirst() const { return m_entries.Front(); }
    BCIndexEntry* GetLast() const { return m_entries.Back(); }

private:
    void LinkIntoChain(BCIndexEntry* entry);
    void UnlinkFromChain(BCIndexEntry* entry);

    uint32_t m_initialValue = 0;
    int32_t m_enciphered = 0;
    std::vector<std::unique_ptr<BCIndexChain>> m_chains; // one per key, in order of first use
    BCIndexOrder m_entries;                              // the end marker included
};
