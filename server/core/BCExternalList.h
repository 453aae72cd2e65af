// The external-application definitions that clients fetch one by one: the
// records of Externals.Conf in file order, and as the list's version the
// number of the last record read.
#pragma once
#include "ZCStream.h"
#include <cstdint>
#include <vector>

constexpr int BC_EXTERNAL_TEXTS = 4;

struct BCExternal {
    BCExternal() = default;
    ~BCExternal();
    BCExternal(const BCExternal&) = delete;
    BCExternal& operator=(const BCExternal&) = delete;

    int32_t number = 0;
    int32_t present = 0; // 0: a removed definition
    char* name = nullptr;
    int32_t type = 0;
    char* texts[BC_EXTERNAL_TEXTS] = {};
};

class BCExternalList {
public:
    BCExternalList() = default;
    ~BCExternalList() { ClearExternals(); }
    BCExternalList(const BCExternalList&) = delete;
    BCExternalList& operator=(const BCExternalList&) = delete;

    // Replaces the list with the file's records up to the first that is
    // incomplete; a file that cannot be opened leaves it empty. The number
    // of records taken in.
    int LoadExternals(const char* path);
    // One record: number, present flag, name, type and the four texts.
    // Throws ZCException when the stream ends inside it.
    static void ReadExternal(ZCStream& stream, BCExternal& record);
    static void WriteExternal(ZCStream& stream, const BCExternal& record);
    // The first record in list order whose number is above n, or null.
    const BCExternal* FindNextExternal(int32_t n) const;
    void ClearExternals();

    int32_t GetVersion() const { return m_version; }
    int GetCount() const { return int(m_items.size()); }

private:
    std::vector<BCExternal*> m_items;
    int32_t m_version = 0;
};

// Bytes of a record's fields after the 130 sub-code: number, name, type and
// the four texts as packet strings.
uint32_t ExternalReplySize(const BCExternal& record);
