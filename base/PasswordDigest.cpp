// PBKDF2-HMAC-SHA256 password digests over libgcrypt, and their stored text.
#include "PasswordDigest.h"
#include "CryptoLibrary.h"
#include <windows.h>
#include <gcrypt.h>
#include <cstdio>
#include <cstring>

namespace {

const char kPrefix[] = "pbkdf2-sha256$";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
// Enough digits for PASSWORD_DIGEST_MAX_ITERATIONS; longer counts are refused
// before they could overflow.
constexpr size_t kMaxIterationDigits = 8;

struct StoredDigest {
    unsigned long iterations;
    unsigned char salt[kSaltSize];
    unsigned char digest[kDigestSize];
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads exactly 2 * size lowercase hex digits; advances text past them.
bool ReadHex(const char*& text, unsigned char* out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        int high = HexValue(text[0]);
        int low = high < 0 ? -1 : HexValue(text[1]);
        if (low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high << 4 | low);
        text += 2;
    }
    return true;
}

void WriteHex(char* out, const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 15];
    }
}

bool ParseStoredDigest(const char* text, StoredDigest& out)
{
    if (!text || strncmp(text, kPrefix, kPrefixLength) != 0)
        return false;
    text += kPrefixLength;
    if (*text < '1' || *text > '9')
        return false;
    unsigned long iterations = 0;
    size_t digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (++digits > kMaxIterationDigits)
            return false;
        iterations = iterations * 10 + unsigned(*text - '0');
    }
    if (iterations < PASSWORD_DIGEST_MIN_ITERATIONS || iterations > PASSWORD_DIGEST_MAX_ITERATIONS)
        return false;
    if (*text++ != '$' || !ReadHex(text, out.salt, kSaltSize))
        return false;
    if (*text++ != '$' || !ReadHex(text, out.digest, kDigestSize))
        return false;
    out.iterations = iterations;
    return *text == '\0';
}

} // namespace

int DerivePbkdf2Sha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                       unsigned long iterations, unsigned char* out, size_t outLength)
{
    if (!InitCryptoLibrary() || !password || !salt || !out || iterations == 0)
        return 0;
    return gcry_kdf_derive(password, passwordLength, GCRY_KDF_PBKDF2, GCRY_MD_SHA256, salt, saltLength, iterations,
                           outLength, out)
           == 0;
}

int MakePasswordDigest(const char* password, char* buffer, size_t size)
{
    if (buffer && size)
        buffer[0] = '\0';
    if (!password || !buffer || !InitCryptoLibrary())
        return 0;
    unsigned char salt[kSaltSize];
    unsigned char digest[kDigestSize];
    if (!FillRandomBytes(salt, sizeof salt))
        return 0;
    if (!DerivePbkdf2Sha256(password, strlen(password), salt, sizeof salt, PASSWORD_DIGEST_ITERATIONS, digest,
                            sizeof digest))
        return 0;

    char text[PASSWORD_DIGEST_SIZE];
    int length = snprintf(text, sizeof text, "%s%lu$", kPrefix, PASSWORD_DIGEST_ITERATIONS);
    WriteHex(text + length, salt, sizeof salt);
    length += 2 * sizeof salt;
    text[length++] = '$';
    WriteHex(text + length, digest, sizeof digest);
    length += 2 * sizeof digest;
    text[length] = '\0';
    SecureZeroMemory(digest, sizeof digest);
    if (size_t(length) >= size)
        return 0;
    memcpy(buffer, text, size_t(length) + 1);
    return 1;
}

int VerifyPasswordDigest(const char* password, const char* stored)
{
    StoredDigest expected;
    if (!password || !ParseStoredDigest(stored, expected))
        return 0;
    unsigned char digest[kDigestSize];
    if (!DerivePbkdf2Sha256(password, strlen(password), expected.salt, kSaltSize, expected.iterations, digest,
                            sizeof digest))
        return 0;
    // Every byte is compared whatever the first difference, so the time
    // taken tells nothing of how much of the digest matched.
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < kDigestSize; ++i)
        difference = difference | (digest[i] ^ expected.digest[i]);
    SecureZeroMemory(digest, sizeof digest);
    return difference == 0;
}

int IsPasswordDigest(const char* stored)
{
    StoredDigest parsed;
    return ParseStoredDigest(stored, parsed);
}
