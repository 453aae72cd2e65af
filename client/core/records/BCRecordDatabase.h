// An indexed record file pair: "<name>.dat" holds the records back to back,
// each followed by its 4-byte check and, in an enciphered pair, enciphered
// on its own; "<name>.idx" maps 32-bit keys to the records' offsets.
#pragma once
#include "BCRecordIndex.h"
#include "BCRecordObject.h"
#include "RecordCipher.h"
#include "ZCFileStream.h"
#include <cstdint>
#include <string>

class ZCMemoryStream;

class BCRecordDatabase {
public:
    BCRecordDatabase() = default;
    ~BCRecordDatabase() { Close(); }
    BCRecordDatabase(const BCRecordDatabase&) = delete;
    BCRecordDatabase& operator=(const BCRecordDatabase&) = delete;

    void Setup(const char* baseName, uint32_t number, int enciphered, int threshold);
    int IsSetUp() const { return !m_dataName.empty() && !m_indexName.empty(); }
    void Close();

    // 1 when the index was loaded (or there is none yet), 0 for an index
    // that is damaged or was written with another key; after a failed open
    // nothing is written until the files are deleted or opened again.
    int Open();
    int BeginRead();
    void EndRead();
    bool ReadRecord(BCIndexEntry* entry, ZCMemoryStream& stream);
    bool ReadObject(BCIndexEntry* entry, BCRecordObject object);

    // Keys 0 and -1 are the index's own and are refused.
    BCIndexEntry* StoreObject(int appendNew, int32_t key, BCRecordObject object);
    BCIndexEntry* RewriteObject(BCIndexEntry* entry, int32_t key, BCRecordObject object);
    int DeleteObject(BCRecordObject object, int32_t key, int flush);
    int DeleteKey(int32_t key);
    int FreeEntry(BCIndexEntry* entry, int flush);
    int Flush();
    int Compact();

    void DeleteFiles();
    static void DeleteRecordFilePair(const char* baseName);

    // One object in a file of its own, with the same check and cipher.
    void SaveObjectFile(const char* path, BCRecordObject object, int encipher);
    bool LoadObjectFile(const char* path, BCRecordObject object, int decipher);

    BCRecordIndex& GetIndex() { return m_index; }
    int GetFreedCount() const { return m_freedCount; }
    int IsEnciphered() const { return m_enciphered; }

private:
    bool SerializeRecord(BCRecordObject object, ZCMemoryStream& record);
    bool WriteRecord(ZCMemoryStream& record, uint32_t offset, bool newFile);
    int CompactOrSave();
    void FinishInterruptedCompaction();

    int32_t m_enciphered = 0;
    BCRecordKey m_key;
    ZCFileStream m_dataFile; // open only between BeginRead and EndRead
    bool m_reading = false;
    bool m_openFailed = false;
    int32_t m_freedCount = 0;
    int32_t m_threshold = 0;
    BCRecordIndex m_index;
    std::string m_dataName;
    std::string m_indexName;
};

// Both files of a base name, without a database object.
inline void DeleteRecordFilePair(const char* baseName) { BCRecordDatabase::DeleteRecordFilePair(baseName); }
