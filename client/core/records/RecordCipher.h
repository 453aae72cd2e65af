// The per-record protection of the record files: the 4-byte check from the
// MD5 digest and DES in output feedback, one fresh key stream per record
// from the file pair's key and initial value.
#pragma once
#include <cstdint>

constexpr int RECORD_CHECK_SIZE = 4;
constexpr int RECORD_KEY_SIZE = 7;

struct BCRecordKey {
    uint8_t bytes[RECORD_KEY_SIZE] = {};
    bool available = false;
};

// Fills the 7-byte key of a number; nonzero when one was made. The client
// installs its own at start; without one, nothing can be enciphered.
typedef int (*BCRecordKeyProvider)(uint32_t number, uint8_t key[RECORD_KEY_SIZE]);
void SetRecordKeyProvider(BCRecordKeyProvider provider);
BCRecordKey MakeRecordKey(uint32_t number);

// The first 4 bytes of the MD5 digest of the bytes, in digest order.
bool ComputeRecordCheck(const void* bytes, int length, uint8_t check[RECORD_CHECK_SIZE]);
// True when the last 4 bytes are the check of the bytes before them.
bool HasValidCheck(const uint8_t* bytes, int length);
// Enciphers or deciphers in place (output feedback does both alike). The
// 8-byte initial value is the 4 stored bytes followed by four zero bytes.
bool ApplyRecordCipher(const BCRecordKey& key, uint32_t initialValue, uint8_t* bytes, int length);
// A fresh initial value for a new file pair.
uint32_t NewInitialValue();
