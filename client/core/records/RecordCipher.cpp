// Record checks and the record cipher over the cryptlib contexts.
#include "RecordCipher.h"
#include "cryptlib.h"
#include <cstring>

namespace {

BCRecordKeyProvider g_keyProvider = nullptr;

// Destroys a context however the caller leaves.
struct ContextGuard {
    CRYPT_CONTEXT context = nullptr;
    ~ContextGuard()
    {
        if (context)
            cryptDestroyContext(context);
    }
};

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
    ContextGuard md5;
    uint8_t digest[CRYPT_MD5_HASHSIZE];
    if (length < 0 || cryptCreateContext(&md5.context, CRYPT_ALGO_MD5, CRYPTMODE_NONE) != CRYPT_OK)
        return false;
    // cryptlib hashes through its encipher call; a zero length ends the hash.
    if ((length && cryptEncrypt(md5.context, const_cast<void*>(bytes), length) != CRYPT_OK) ||
        cryptEncrypt(md5.context, nullptr, 0) != CRYPT_OK ||
        cryptGetHashValue(md5.context, digest, sizeof digest) != CRYPT_MD5_HASHSIZE)
        return false;
    memcpy(check, digest, RECORD_CHECK_SIZE);
    return true;
}

bool HasValidCheck(const uint8_t* bytes, int length)
{
    uint8_t check[RECORD_CHECK_SIZE];
    return length >= RECORD_CHECK_SIZE && ComputeRecordCheck(bytes, length - RECORD_CHECK_SIZE, check) &&
           memcmp(check, bytes + length - RECORD_CHECK_SIZE, RECORD_CHECK_SIZE) == 0;
}

bool ApplyRecordCipher(const BCRecordKey& key, uint32_t initialValue, uint8_t* bytes, int length)
{
    if (!key.available || length < 0)
        return false;
    uint8_t iv[CRYPT_DES_BLOCKSIZE] = {};
    memcpy(iv, &initialValue, sizeof initialValue); // little-endian, as stored
    ContextGuard des;
    return cryptCreateContext(&des.context, CRYPT_ALGO_DES, CRYPTMODE_OFB) == CRYPT_OK &&
           cryptLoadKey(des.context, key.bytes, RECORD_KEY_SIZE) == CRYPT_OK &&
           cryptLoadIV(des.context, iv, sizeof iv) == CRYPT_OK && cryptEncrypt(des.context, bytes, length) == CRYPT_OK;
}

uint32_t NewInitialValue()
{
    uint32_t value = 0;
    cryptGetRandom(&value, sizeof value);
    return value;
}
