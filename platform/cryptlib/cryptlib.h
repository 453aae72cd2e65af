// Crypto contexts in the shape of cryptlib's: create one for an algorithm
// and mode, load a key and an initial value, encipher or decipher a buffer
// in place, or hash it. DES in 64-bit output feedback and MD5, over libgcrypt.
#pragma once

typedef struct CryptContextInfo* CRYPT_CONTEXT;

enum CRYPT_ALGO {
    CRYPT_ALGO_NONE = 0,
    CRYPT_ALGO_DES = 1,
    CRYPT_ALGO_MD5 = 200,
};

enum CRYPT_MODE {
    CRYPTMODE_NONE = 0, // hashes
    CRYPTMODE_OFB = 4,
};

enum {
    CRYPT_OK = 0,
    CRYPT_ERROR = -1,      // the library failed
    CRYPT_BADPARM = -2,    // a null context, buffer or a wrong length
    CRYPT_NOTINITED = -3,  // no key or no initial value loaded yet
    CRYPT_WEAKKEY = -4,    // a weak or semi-weak DES key
    CRYPT_COMPLETE = -5,   // the hash is already ended
    CRYPT_INCOMPLETE = -6, // the hash is not ended yet
};

constexpr int CRYPT_DES_KEYSIZE = 8;
constexpr int CRYPT_DES_BLOCKSIZE = 8;
constexpr int CRYPT_MD5_HASHSIZE = 16;

int cryptCreateContext(CRYPT_CONTEXT* context, CRYPT_ALGO algorithm, CRYPT_MODE mode);
int cryptDestroyContext(CRYPT_CONTEXT context);
// DES takes 8 key bytes, or 7 (56 bits) that are spread over 8 with parity.
int cryptLoadKey(CRYPT_CONTEXT context, const void* key, int length);
// DES takes exactly one block (8 bytes).
int cryptLoadIV(CRYPT_CONTEXT context, const void* iv, int length);
// Any length, no padding; the key stream runs on across calls. For MD5
// both hash the bytes, and a length of 0 ends the hash.
int cryptEncrypt(CRYPT_CONTEXT context, void* buffer, int length);
int cryptDecrypt(CRYPT_CONTEXT context, void* buffer, int length);
// The digest of an ended hash into size bytes; returns its length or an error.
int cryptGetHashValue(CRYPT_CONTEXT context, void* digest, int size);
// Starts a new hash in an MD5 context. Loading a new initial value likewise
// starts a new key stream in a DES context: a context is made once and used
// for many messages (making one costs the library a random-pool poll).
int cryptResetHash(CRYPT_CONTEXT context);
// Unpredictable bytes from the library's strong generator.
int cryptGetRandom(void* buffer, int length);
