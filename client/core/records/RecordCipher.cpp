// Record checks and the record cipher over the cryptlib contexts.
#include "RecordCipher.h"
#include "cryptlib.h"
#include <cstring>

namespace {

BCRecordKeyProvider g_keyProvider = nullptr;

// One MD5 and one DES context per thread, made on first use and reused for
// every record: making a context is far dearer than using one.
struct RecordContexts {
    CRYPT_CONTEXT md5 = nullptr;
    CRYPT_CONTEXT des = nullptr;
    BCRecordKey loaded;
    ~RecordContexts()
    {
        if (md5)
            cryptDestroyContext(md5);
        if (des)
            cryptDestroyContext(des);
    }
};
thread_local RecordContexts t_contexts;

} // namespace

void SetRecordKeyProvider(BCRecordKeyProvider provider) { g_keyProvider = provider; }

BCRecordKey MakeRecordKey(uint32_t number)
{
    BCRecordKey key;
    if (g_keyProvider && g_keyProvider(number, key.bytes))
        key.available = true;
    else
        memset(key.bytes, 0, sizeof key.bytes);
    return key;
}

bool ComputeRecordCheck(const void* bytes, int length, uint8_t check[RECORD_CHECK_SIZE])
{
    RecordContexts& c = t_contexts;
    if (length < 0)
        return false;
    if (c.md5 ? cryptResetHash(c.md5) != CRYPT_OK
              : cryptCreateContext(&c.md5, CRYPT_ALGO_MD5, CRYPTMODE_NONE) != CRYPT_OK)
        return false;
    uint8_t digest[CRYPT_MD5_HASHSIZE];
    // cryptlib hashes through its encipher call; a zero length ends the hash.
    if ((length && cryptEncrypt(c.md5, const_cast<void*>(bytes), length) != CRYPT_OK)
        || cryptEncrypt(c.md5, nullptr, 0) != CRYPT_OK
        || cryptGetHashValue(c.md5, digest, sizeof digest) != CRYPT_MD5_HASHSIZE)
        return false;
    memcpy(check, digest, RECORD_CHECK_SIZE);
    return true;
}

bool HasValidCheck(const uint8_t* bytes, int length)
{
    uint8_t check[RECORD_CHECK_SIZE];
    return length >= RECORD_CHECK_SIZE && ComputeRecordCheck(bytes, length - RECORD_CHECK_SIZE, check)
           && memcmp(check, bytes + length - RECORD_CHECK_SIZE, RECORD_CHECK_SIZE) == 0;
}

bool ApplyRecordCipher(const BCRecordKey& key, uint32_t initialValue, uint8_t* bytes, int length)
{
    RecordContexts& c = t_contexts;
    if (!key.available || length < 0)
        return false;
    if (!c.des && cryptCreateContext(&c.des, CRYPT_ALGO_DES, CRYPTMODE_OFB) != CRYPT_OK)
        return false;
    if (!c.loaded.available || memcmp(c.loaded.bytes, key.bytes, RECORD_KEY_SIZE) != 0) {
        c.loaded.available = false;
        if (cryptLoadKey(c.des, key.bytes, RECORD_KEY_SIZE) != CRYPT_OK)
            return false;
        c.loaded = key;
    }
    uint8_t iv[CRYPT_DES_BLOCKSIZE] = {};
    memcpy(iv, &initialValue, sizeof initialValue); // little-endian, as stored
    return cryptLoadIV(c.des, iv, sizeof iv) == CRYPT_OK && cryptEncrypt(c.des, bytes, length) == CRYPT_OK;
}

uint32_t NewInitialValue()
{
    uint32_t value = 0;
    cryptGetRandom(&value, sizeof value);
    return value;
}
