// Reading, writing, freeing and compacting the records of a file pair.
// Every stream failure is caught here and becomes a 0, false or null.
#include "BCRecordDatabase.h"
#include "RecordFileOps.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <algorithm>
#include <vector>

namespace {

// A compaction's new data and index are written under these names first;
// the index under COMPACTED means the new data is complete.
const char* const TEMP = ".tmp";
const char* const COMPACTED = ".cmp";

// The temporary names go too, so a leftover marker index cannot be moved over a later pair by the
// next Open.
void RemovePair(const std::string& dataName, const std::string& indexName)
{
    for (const std::string& name : {dataName, indexName, dataName + TEMP, indexName + TEMP, indexName + COMPACTED})
        RemoveRecordFile(name);
}

} // namespace

// Only names, key and counters are set; no file is touched. A null base name leaves both names
// empty, which IsSetUp reports as 0.
void BCRecordDatabase::Setup(const char* baseName, uint32_t number, int enciphered, int threshold)
{
    m_freedCount = 0;
    m_threshold = threshold;
    m_enciphered = enciphered;
    m_index.SetEnciphered(enciphered);
    m_dataName = baseName ? std::string(baseName) + ".dat" : std::string();
    m_indexName = baseName ? std::string(baseName) + ".idx" : std::string();
    m_key = MakeRecordKey(number);
    m_openFailed = false;
}

// Nothing is saved here, so entries freed with flush 0 need a Flush first or their records are
// back at the next Open.
void BCRecordDatabase::Close()
{
    EndRead();
    m_dataName.clear();
    m_indexName.clear();
    m_index.Clear();
}

// Brings the pair to one consistent state before the index is read, judging from the files left
// behind how far a compaction got.
void BCRecordDatabase::FinishInterruptedCompaction()
{
    std::string compacted = m_indexName + COMPACTED;
    if (RecordFileSize(compacted) >= 0) {
        // A marker index without temporary data means the data was already moved and only the
        // index is left to move.
        if (RecordFileSize(m_dataName + TEMP) >= 0)
            MoveRecordFileOver(m_dataName + TEMP, m_dataName);
        MoveRecordFileOver(compacted, m_indexName);
    }
    // Without a marker the old pair is still in force, and these are left-overs of a compaction
    // that never got that far.
    RemoveRecordFile(m_dataName + TEMP);
    RemoveRecordFile(m_indexName + TEMP);
}

int BCRecordDatabase::Open()
{
    m_index.Clear();
    m_openFailed = false;
    m_freedCount = 0;
    if (!IsSetUp())
        return 0;
    FinishInterruptedCompaction();
    // A missing or very short index counts as an empty pair; the first StoreObject then starts
    // both files.
    if (RecordFileSize(m_indexName) < 9)
        return 1;
    // Stays -1 if the file cannot be read, so that case is handled like a damaged index.
    int freed = -1;
    ZCMemoryStream stream;
    try {
        if (ReadRecordFile(m_indexName, stream))
            freed = m_index.Load(stream, m_key);
    } catch (const ZCException&) {
        freed = -1;
    }
    // A data file of negative size counts as empty, which fits only an index whose end marker is
    // at offset 0.
    if (freed < 0 || !m_index.FitsData(std::max(0LL, RecordFileSize(m_dataName)))) {
        m_index.Clear();
        // Blocks storing, saving and compacting, so the cleared index in memory cannot replace the
        // one on disk.
        m_openFailed = true;
        return 0;
    }
    // With a threshold of 5 and 3 freed entries the count is carried on, and the second free from
    // now compacts. A threshold of 0 compacts at every open.
    if (freed < m_threshold) {
        m_freedCount = freed;
        return 1;
    }
    // The index is loaded; a compaction that cannot run now runs later.
    Compact();
    return 1;
}

int BCRecordDatabase::BeginRead()
{
    if (!IsSetUp())
        return 0;
    try {
        m_dataFile.Open(m_dataName.c_str(), ZC_MODE_READ);
    } catch (const ZCException&) {
        return 0;
    }
    // While this is set Compact only saves the index, so the open data file is not replaced and
    // the offsets stay as they are.
    m_reading = true;
    return 1;
}

void BCRecordDatabase::EndRead()
{
    m_dataFile.Close();
    m_reading = false;
}

bool BCRecordDatabase::ReadRecord(BCIndexEntry* entry, ZCMemoryStream& stream)
{
    // RecordLength gives 0 for null and for the end marker, so it may be called before the null
    // test, and the marker is refused as too short.
    int length = m_index.RecordLength(entry);
    if (!entry || !m_dataFile.IsOpen() || entry->key == RECORD_KEY_FREE || length < RECORD_CHECK_SIZE)
        return false;
    stream.Close();
    bool got = false;
    try {
        stream.Reserve(length);
        got = m_dataFile.Seek(long(entry->offset)) && m_dataFile.ReadInto(stream, length) == length;
    } catch (const ZCException&) {
        got = false;
    }
    stream.Seek(0);
    // A read is in progress, so the flush below saves the index without compacting, and the
    // caller's entry stays in the list under the free key.
    if (!got) {
        // Past the end of the data: the record is gone. The data file stays
        // open so that the records after it can still be read.
        FreeEntry(entry, 1);
        return false;
    }
    uint8_t* bytes = stream.GetBuffer();
    // The check is tried on the bytes as read, and only a mismatch leads to deciphering them in
    // place. A record failing both times is refused but not freed.
    if (HasValidCheck(bytes, length))
        return true;
    // Plain records are accepted in either kind of pair.
    return ApplyRecordCipher(m_key, m_index.GetInitialValue(), bytes, length) && HasValidCheck(bytes, length);
}

bool BCRecordDatabase::ReadObject(BCIndexEntry* entry, BCRecordObject object)
{
    ZCMemoryStream stream;
    if (!ReadRecord(entry, stream))
        return false;
    try {
        object.Serialize(stream, ZC_MODE_READ);
    } catch (const ZCException&) {
        return false;
    }
    // This pointer is how StoreObject and DeleteObject later recognise the object's entry; a
    // failed read leaves it as it was.
    entry->object = object.Get();
    return true;
}

// The check covers the bytes before it and is appended to them. The stream is left at its end,
// since callers take its position as the record length, check included.
bool BCRecordDatabase::SerializeRecord(BCRecordObject object, ZCMemoryStream& record)
{
    try {
        object.Serialize(record, ZC_MODE_WRIT);
        uint8_t check[RECORD_CHECK_SIZE];
        if (!ComputeRecordCheck(record.GetBuffer(), record.GetPosition(), check))
            return false;
        record.WriteBlock(check, RECORD_CHECK_SIZE);
        return true;
    } catch (const ZCException&) {
        return false;
    }
}

// Enciphers the caller's buffer in place, so the stream no longer holds the plain record
// afterwards.
bool BCRecordDatabase::WriteRecord(ZCMemoryStream& record, uint32_t offset, bool newFile)
{
    int length = record.GetPosition();
    if (m_enciphered) {
        // The new value must be set before the cipher runs; AddEntry then saves it with the index,
        // where Open finds it again.
        if (newFile)
            m_index.SetInitialValue(NewInitialValue());
        if (!ApplyRecordCipher(m_key, m_index.GetInitialValue(), record.GetBuffer(), length))
            return false;
    }
    try {
        ZCFileStream file;
        file.Open(m_dataName.c_str(), newFile ? ZC_MODE_WRIT : ZC_MODE_UPDT);
        if (!newFile && !file.Seek(long(offset)))
            return false;
        file.WriteBlock(record.GetBuffer(), length);
        if (!file.Flush())
            return false;
        file.Close();
        return true;
    } catch (const ZCException&) {
        return false;
    }
}

// Writes the data first and the index second, so a saved index does not name a record that was not
// written.
BCIndexEntry* BCRecordDatabase::StoreObject(int appendNew, int32_t key, BCRecordObject object)
{
    if (key == RECORD_KEY_END || key == RECORD_KEY_FREE || !IsSetUp() || m_openFailed)
        return nullptr;
    // Rewrites the object if it is already stored under this key. RewriteObject calls back with
    // appendNew 1, which skips this search and so ends the recursion.
    if (m_index.GetLast() && !appendNew)
        for (BCIndexEntry* e = m_index.FirstOfKey(key); e; e = e->NextOfKey())
            if (e->object == object.Get())
                return RewriteObject(e, key, object);
    ZCMemoryStream record;
    if (!SerializeRecord(object, record))
        return nullptr;
    int length = record.GetPosition();
    bool newFile = !m_index.GetLast();
    // The end marker's offset is where the next record goes. With the marker at 120, a 30-byte
    // record is written there and AddEntry puts the new marker at 150. If the index cannot be
    // saved the marker stays at 120, and the next store overwrites those bytes.
    if (!WriteRecord(record, newFile ? 0 : m_index.GetLast()->offset, newFile))
        return nullptr;
    return m_index.AddEntry(key, uint32_t(length), object.Get(), m_indexName, m_key);
}

// Callers must go on with the returned entry: when the record moves, the old entry is freed and a
// compaction may delete it.
BCIndexEntry* BCRecordDatabase::RewriteObject(BCIndexEntry* entry, int32_t key, BCRecordObject object)
{
    if (!entry || !entry->Next() || key == RECORD_KEY_END || key == RECORD_KEY_FREE || m_openFailed)
        return nullptr;
    ZCMemoryStream record;
    if (!SerializeRecord(object, record))
        return nullptr;
    // Same size and key: the record is overwritten where it lies and the index file needs no
    // change. A different length would shift the records after it.
    if (record.GetPosition() == m_index.RecordLength(entry) && key == entry->key) {
        if (!WriteRecord(record, entry->offset, false))
            return nullptr;
        entry->object = object.Get();
        return entry;
    }
    // The new record is safely stored before the old one is let go.
    BCIndexEntry* stored = StoreObject(1, key, object);
    if (stored)
        FreeEntry(entry, 1);
    return stored;
}

// RECORD_KEY_FREE as the key means the object is looked for under every key. With flush 0 the free
// is made in memory only.
int BCRecordDatabase::DeleteObject(BCRecordObject object, int32_t key, int flush)
{
    BCIndexEntry* found = nullptr;
    if (key == RECORD_KEY_FREE) {
        // Freed entries carry a null object, so without the key tests a null object would match
        // one of them.
        for (BCIndexEntry* e = m_index.GetFirst(); e && !found; e = e->Next())
            if (e->object == object.Get() && e->key != RECORD_KEY_FREE && e->key != RECORD_KEY_END)
                found = e;
    } else {
        for (BCIndexEntry* e = m_index.FirstOfKey(key); e && !found; e = e->NextOfKey())
            if (e->object == object.Get())
                found = e;
    }
    return found ? FreeEntry(found, flush) : 0;
}

// Frees all entries of the key with a single save at the end. A key that is not there counts as
// success and writes nothing.
int BCRecordDatabase::DeleteKey(int32_t key)
{
    int n = m_index.FreeKey(key);
    if (n == 0)
        return 1;
    m_freedCount += n;
    return CompactOrSave();
}

// The entry keeps its place and offset, because the length of the record before it is measured up
// to it. One already free is not counted twice. After a flush the entry may have been deleted by
// Compact.
int BCRecordDatabase::FreeEntry(BCIndexEntry* entry, int flush)
{
    if (!entry || entry->key == RECORD_KEY_END)
        return 0;
    if (entry->key != RECORD_KEY_FREE) {
        m_index.Rekey(entry, RECORD_KEY_FREE, nullptr);
        ++m_freedCount;
    }
    return flush ? CompactOrSave() : 1;
}

int BCRecordDatabase::Flush() { return CompactOrSave(); }

int BCRecordDatabase::CompactOrSave()
{
    if (m_openFailed || !IsSetUp())
        return 0;
    // With a threshold of 10, nine frees only save the index and the tenth compacts.
    if (m_freedCount < m_threshold)
        return m_index.Save(m_indexName, m_key);
    // The count starts again whatever Compact returns.
    m_freedCount = 0;
    return Compact();
}

int BCRecordDatabase::Compact()
{
    if (m_openFailed || !IsSetUp())
        return 0;
    BCIndexEntry* marker = m_index.GetLast();
    if (m_reading || !marker)
        return m_index.Save(m_indexName, m_key);

    ZCMemoryStream old;
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> image;
    // The end marker's offset is the total length of the records; requiring that many bytes keeps
    // the copying below inside the buffer.
    bool built =
        marker->offset == 0 || (ReadRecordFile(m_dataName, old) && uint32_t(old.GetCapacity()) >= marker->offset);
    // Each entry gets a new offset, even those not copied, so positions match the list. Records at
    // 0 and 50, a freed one at 20 and the marker at 70 give 0, 20, 20 and 40, and 40 bytes of
    // data.
    for (BCIndexEntry* e = m_index.GetFirst(); built && e; e = e->Next()) {
        offsets.push_back(uint32_t(data.size()));
        if (e->key != RECORD_KEY_FREE && e != marker) {
            const uint8_t* from = old.GetBuffer() + e->offset;
            data.insert(data.end(), from, from + m_index.RecordLength(e));
        }
    }
    // The new offsets go into the image only; the entries keep the old ones until the new data is
    // in place.
    built = built && m_index.BuildImage(image, m_key, &offsets, true);

    // New data, then the new index under its marker name, then both over
    // the old ones; an open after a crash finishes what was begun.
    std::string dataTemp = m_dataName + TEMP;
    std::string indexTemp = m_indexName + TEMP;
    std::string compacted = m_indexName + COMPACTED;
    // Each step runs only if the one before succeeded. The index gets its marker name by a move,
    // after it was written in full.
    if (!built || !WriteNewRecordFile(dataTemp, data.data(), int(data.size()))
        || !WriteNewRecordFile(indexTemp, image.data(), int(image.size())) || !MoveRecordFileOver(indexTemp, compacted)
        || !MoveRecordFileOver(dataTemp, m_dataName)) {
        // The marker index must go as well, or the next Open would put it over the index of data
        // that was not replaced.
        for (const std::string& name : {dataTemp, indexTemp, compacted})
            RemoveRecordFile(name);
        m_index.Save(m_indexName, m_key); // keep the frees at least
        return 0;
    }

    // The data file is now the new one, so the entries in memory have to follow.
    size_t i = 0;
    for (BCIndexEntry* e = m_index.GetFirst(); e; e = e->Next(), ++i)
        e->offset = offsets[i];
    // Not earlier: the loop above needs the freed entries to match offsets by position.
    m_index.DropFreeChain();
    if (m_index.GetCount() == 1)
        m_index.Clear(); // nothing left: the next record starts a new pair
    if (MoveRecordFileOver(compacted, m_indexName))
        return 1;
    // On failure the marker index is left in place, as it matches the new data and the next Open
    // can still move it.
    if (!m_index.Save(m_indexName, m_key))
        return 0;
    // Left behind, it would replace a newer index at the next Open.
    RemoveRecordFile(compacted);
    return 1;
}

// The names are kept, so the next StoreObject starts a new pair. Reading ends first, so the data
// file is closed before it is removed.
void BCRecordDatabase::DeleteFiles()
{
    EndRead();
    RemovePair(m_dataName, m_indexName);
    m_index.Clear();
    m_freedCount = 0;
    m_openFailed = false;
}

void BCRecordDatabase::DeleteRecordFilePair(const char* baseName)
{
    if (baseName)
        RemovePair(std::string(baseName) + ".dat", std::string(baseName) + ".idx");
}

// The initial value is not written to the file, so an enciphered one loads only while the index
// holds the same value as now. Failures are not reported.
void BCRecordDatabase::SaveObjectFile(const char* path, BCRecordObject object, int encipher)
{
    ZCMemoryStream record;
    if (!path || !SerializeRecord(object, record))
        return;
    int length = record.GetPosition();
    if (encipher && !ApplyRecordCipher(m_key, m_index.GetInitialValue(), record.GetBuffer(), length))
        return;
    ReplaceRecordFile(path, record.GetBuffer(), length);
}

// Unlike ReadRecord, this does not try both forms: the caller must say whether the file is
// enciphered. The check is verified before the object is read.
bool BCRecordDatabase::LoadObjectFile(const char* path, BCRecordObject object, int decipher)
{
    ZCMemoryStream file;
    if (!path || !ReadRecordFile(path, file))
        return false;
    int length = file.GetCapacity();
    if (length < 2 + RECORD_CHECK_SIZE)
        return false;
    if (decipher && !ApplyRecordCipher(m_key, m_index.GetInitialValue(), file.GetBuffer(), length))
        return false;
    if (!HasValidCheck(file.GetBuffer(), length))
        return false;
    try {
        file.Seek(0);
        object.Serialize(file, ZC_MODE_READ);
        return true;
    } catch (const ZCException&) {
        return false;
    }
}
