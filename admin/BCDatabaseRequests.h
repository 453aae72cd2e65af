// The objects that travel between the pages and the database worker.
#pragma once
#include "BCGrowArray.h"
#include "BCUserRecord.h"
#include "SearchTerms.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// WM_DB_CONNECT's payload (sent, so it lives on the caller's stack): copies
// of the settings the worker reads, and the default disable text it found.
struct BCDbConnectRequest {
    HWND replyWindow = nullptr;
    std::string connectString;
    bool foundDisableText = false;
    std::string defaultDisableText;
};

// Criteria of a user search; the worker binds every value.
struct BCUserSearch {
    std::vector<BCSearchTerm> terms;
};

// Up to this many records travel in one reply: a post per row would fill
// the reply window's queue (10,000 messages) on a large table.
constexpr size_t BC_USER_BATCH_SIZE = 200;

// Rows of a search; the receiver owns the batch and its records.
struct BCUserBatch {
    ~BCUserBatch()
    {
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            delete *it;
    }
    // Hands the records over: the batch forgets them.
    std::vector<BCUserRecord*> Release() { return std::move(records); }
    std::vector<BCUserRecord*> records;
};

// Every UIN of the users table: room for 100 at first, growing by an eighth.
struct BCUinList {
    BCUinList() { uins.SetCapacity(100); }
    BCGrowArray<uint32_t> uins;
};

// Deletes the object a reply of that code carries (nothing for codes that carry a number).
void DeleteDatabaseReplyObject(UINT code, LPARAM object);
