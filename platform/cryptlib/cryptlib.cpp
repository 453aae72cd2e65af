// The cryptlib-shaped contexts over libgcrypt. One context owns one
// libgcrypt handle: a cipher handle for DES, a digest handle for MD5.
#include "cryptlib.h"
#include "CryptoLibrary.h"
#include <gcrypt.h>
#include <cstdint>
#include <cstring>

// Runs DES in output feedback and MD5 over libgcrypt behind one context type. cryptCreateContext
// opens the one handle its algorithm needs and leaves the other null. A DES context needs a key
// and an initial value before Crypt will work on data; an MD5 context takes bytes until a call of
// length 0 ends the hash, which cryptGetHashValue can then read. The caller owns the context and
// gives it back through cryptDestroyContext.
struct CryptContextInfo {
    CRYPT_ALGO algorithm = CRYPT_ALGO_NONE;
    gcry_cipher_hd_t cipher = nullptr;
    gcry_md_hd_t digest = nullptr;
    bool hasKey = false;
    bool hasIV = false;
    // MD5 only: set by the zero-length call, cleared by cryptResetHash.
    bool ended = false;
};

namespace {

// 56 key bits, 7 to a byte, each byte topped up to odd parity in its low bit.
void SpreadKey(const uint8_t* in, uint8_t* out)
{
    uint64_t bits = 0;
    for (int i = 0; i < 7; ++i)
        bits = bits << 8 | in[i];
    for (int i = 0; i < 8; ++i) {
        // Group i sits 49 - 7 * i bits up, and the cast drops whatever lies above it. For a key
        // starting 01 23, group 1 is the last bit of 01 and the top six of 23, 1001000, which
        // shifts to 0x90; its two ones call for the parity bit, giving 0x91.
        uint8_t b = uint8_t((bits >> (49 - 7 * i)) << 1);
        int ones = __builtin_popcount(b);
        out[i] = uint8_t(b | ((ones & 1) ? 0 : 1));
    }
}

int Crypt(CRYPT_CONTEXT c, void* buffer, int length, bool encipher)
{
    // A null buffer passes when the length is 0, since that is how a hash is ended.
    if (!c || length < 0 || (length && !buffer))
        return CRYPT_BADPARM;
    // The direction does not matter for MD5, so cryptEncrypt and cryptDecrypt both feed the hash.
    if (c->algorithm == CRYPT_ALGO_MD5) {
        if (c->ended)
            return CRYPT_COMPLETE;
        if (length == 0) {
            gcry_md_final(c->digest);
            c->ended = true;
        } else {
            gcry_md_write(c->digest, buffer, size_t(length));
        }
        return CRYPT_OK;
    }
    if (!c->hasKey || !c->hasIV)
        return CRYPT_NOTINITED;
    if (length == 0)
        return CRYPT_OK;
    // Output feedback enciphers and deciphers alike.
    gcry_error_t e = encipher ? gcry_cipher_encrypt(c->cipher, buffer, size_t(length), nullptr, 0)
                              : gcry_cipher_decrypt(c->cipher, buffer, size_t(length), nullptr, 0);
    return e ? CRYPT_ERROR : CRYPT_OK;
}

} // namespace

int cryptCreateContext(CRYPT_CONTEXT* context, CRYPT_ALGO algorithm, CRYPT_MODE mode)
{
    if (!context)
        return CRYPT_BADPARM;
    *context = nullptr;
    // Only these two pairs are accepted; the caller's handle is already null by then, as after
    // other failures here.
    if (!(algorithm == CRYPT_ALGO_DES && mode == CRYPTMODE_OFB)
        && !(algorithm == CRYPT_ALGO_MD5 && mode == CRYPTMODE_NONE))
        return CRYPT_BADPARM;
    if (!InitCryptoLibrary())
        return CRYPT_ERROR;
    auto* c = new CryptContextInfo;
    c->algorithm = algorithm;
    gcry_error_t e = algorithm == CRYPT_ALGO_DES
                         ? gcry_cipher_open(&c->cipher, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_OFB, 0)
                         : gcry_md_open(&c->digest, GCRY_MD_MD5, 0);
    if (e) {
        delete c;
        return CRYPT_ERROR;
    }
    *context = c;
    return CRYPT_OK;
}

int cryptDestroyContext(CRYPT_CONTEXT context)
{
    if (!context)
        return CRYPT_BADPARM;
    if (context->cipher)
        gcry_cipher_close(context->cipher);
    if (context->digest)
        gcry_md_close(context->digest);
    delete context;
    return CRYPT_OK;
}

int cryptLoadKey(CRYPT_CONTEXT context, const void* key, int length)
{
    if (!context || !key || context->algorithm != CRYPT_ALGO_DES || (length != 7 && length != CRYPT_DES_KEYSIZE))
        return CRYPT_BADPARM;
    uint8_t full[CRYPT_DES_KEYSIZE];
    if (length == 7)
        SpreadKey(static_cast<const uint8_t*>(key), full);
    else
        memcpy(full, key, sizeof full);
    gcry_error_t e = gcry_cipher_setkey(context->cipher, full, sizeof full);
    memset(full, 0, sizeof full);
    // gcry_err_code strips the error's source part, without which the comparison would not match.
    if (gcry_err_code(e) == GPG_ERR_WEAK_KEY)
        return CRYPT_WEAKKEY;
    if (e)
        return CRYPT_ERROR;
    context->hasKey = true;
    return CRYPT_OK;
}

int cryptLoadIV(CRYPT_CONTEXT context, const void* iv, int length)
{
    if (!context || !iv || context->algorithm != CRYPT_ALGO_DES || length != CRYPT_DES_BLOCKSIZE)
        return CRYPT_BADPARM;
    if (gcry_cipher_setiv(context->cipher, iv, size_t(length)))
        return CRYPT_ERROR;
    context->hasIV = true;
    return CRYPT_OK;
}

int cryptEncrypt(CRYPT_CONTEXT context, void* buffer, int length) { return Crypt(context, buffer, length, true); }

int cryptDecrypt(CRYPT_CONTEXT context, void* buffer, int length) { return Crypt(context, buffer, length, false); }

int cryptGetHashValue(CRYPT_CONTEXT context, void* digest, int size)
{
    if (!context || !digest || context->algorithm != CRYPT_ALGO_MD5 || size < CRYPT_MD5_HASHSIZE)
        return CRYPT_BADPARM;
    if (!context->ended)
        return CRYPT_INCOMPLETE;
    // gcry_md_read returns a pointer into the digest handle, so the bytes are copied out before a
    // reset or close can invalidate them.
    memcpy(digest, gcry_md_read(context->digest, GCRY_MD_MD5), CRYPT_MD5_HASHSIZE);
    return CRYPT_MD5_HASHSIZE;
}

int cryptResetHash(CRYPT_CONTEXT context)
{
    if (!context || context->algorithm != CRYPT_ALGO_MD5)
        return CRYPT_BADPARM;
    gcry_md_reset(context->digest);
    context->ended = false;
    return CRYPT_OK;
}

int cryptGetRandom(void* buffer, int length)
{
    if (!buffer || length < 0)
        return CRYPT_BADPARM;
    return FillRandomBytes(buffer, size_t(length)) ? CRYPT_OK : CRYPT_ERROR;
}
