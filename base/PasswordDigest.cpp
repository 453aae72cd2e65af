// PBKDF2-HMAC-SHA256 password digests, and their stored text. The
// derivation runs on our own SHA-256, which needs no lock and so runs on as
// many threads as there are cores.
#include "PasswordDigest.h"
#include "CryptoLibrary.h"
#include "Sha256.h"
#include <windows.h>
#include <cstdio>
#include <cstring>

namespace {

// MakePasswordDigest writes this prefix and ParseStoredDigest demands it byte for byte, so
// changing it makes texts already stored unreadable.
const char kPrefix[] = "pbkdf2-sha256$";
// Without the array's NUL: 14 characters, the number compared and skipped in parsing.
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
// The salt and digest sizes fix the hex lengths too: 16 bytes become 32 digits and 32 bytes become
// 64. Changing either one changes the stored format.
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
// Enough digits for PASSWORD_DIGEST_MAX_ITERATIONS; longer counts are refused
// before they could overflow.
constexpr size_t kMaxIterationDigits = 8;

// The stored text in binary form. ParseStoredDigest may leave it partly filled when it fails, so
// it is read only after success.
struct StoredDigest {
    unsigned long iterations;
    unsigned char salt[kSaltSize];
    unsigned char digest[kDigestSize];
};

// Uppercase digits are refused with -1, which gives each byte a single accepted spelling, the one
// WriteHex produces.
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
        // The second character is read only after a good first one. A text that ends early
        // therefore stops at its NUL and is not read beyond it.
        int low = high < 0 ? -1 : HexValue(text[1]);
        if (low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high << 4 | low);
        text += 2;
    }
    return true;
}

// Writes 2 * size characters and no NUL; the caller places the separators and the terminator.
void WriteHex(char* out, const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 15];
    }
}

// Walks the text once from left to right: prefix, count, salt, digest. Null or any departure from
// the format gives false.
bool ParseStoredDigest(const char* text, StoredDigest& out)
{
    if (!text || strncmp(text, kPrefix, kPrefixLength) != 0)
        return false;
    text += kPrefixLength;
    // The count must begin with 1 to 9, which refuses an empty count, a sign and leading zeros
    // such as "0100000".
    if (*text < '1' || *text > '9')
        return false;
    unsigned long iterations = 0;
    size_t digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Eight digits reach at most 99999999, which fits a 32-bit unsigned long; the range check
        // below then narrows that to the accepted counts.
        if (++digits > kMaxIterationDigits)
            return false;
        iterations = iterations * 10 + unsigned(*text - '0');
    }
    if (iterations < PASSWORD_DIGEST_MIN_ITERATIONS || iterations > PASSWORD_DIGEST_MAX_ITERATIONS)
        return false;
    // The separator is tested first, so at the end of the text the || stops before ReadHex could
    // start behind the NUL.
    if (*text++ != '$' || !ReadHex(text, out.salt, kSaltSize))
        return false;
    if (*text++ != '$' || !ReadHex(text, out.digest, kDigestSize))
        return false;
    out.iterations = iterations;
    // Anything after the 64th digest digit makes the text malformed.
    return *text == '\0';
}

} // namespace

namespace {

// HMAC-SHA256 with the key's two padded blocks hashed once.
class BCHmacSha256 {
public:
    // Each pad is exactly one 64-byte block, so both hashes have compressed it and hold nothing in
    // their buffers when the constructor ends. Mac starts from copies of them and saves two
    // compressions on each call.
    BCHmacSha256(const void* key, size_t length)
    {
        unsigned char block[SHA256_BLOCK] = {};
        // A key longer than a block is replaced by its 32-byte hash; a shorter one is used as it
        // is. In both cases the rest of the block stays zero.
        if (length > SHA256_BLOCK) {
            BCSha256 h;
            h.Update(key, length);
            h.Final(block);
        } else {
            memcpy(block, key, length);
        }
        unsigned char pad[SHA256_BLOCK];
        for (size_t i = 0; i < SHA256_BLOCK; ++i)
            pad[i] = block[i] ^ 0x36;
        m_inner.Update(pad, sizeof pad);
        for (size_t i = 0; i < SHA256_BLOCK; ++i)
            pad[i] = block[i] ^ 0x5c;
        m_outer.Update(pad, sizeof pad);
        SecureZeroMemory(block, sizeof block);
        SecureZeroMemory(pad, sizeof pad);
    }

    // MACs the two pieces as if they were joined. All input is absorbed before out is written, so
    // out may be the same array as first, which DerivePbkdf2Sha256 relies on.
    void Mac(const void* first, size_t firstLength, const void* second, size_t secondLength,
             unsigned char out[SHA256_SIZE]) const
    {
        BCSha256 inner = m_inner;
        inner.Update(first, firstLength);
        if (secondLength)
            inner.Update(second, secondLength);
        unsigned char middle[SHA256_SIZE];
        inner.Final(middle);
        BCSha256 outer = m_outer;
        outer.Update(middle, sizeof middle);
        outer.Final(out);
    }

private:
    BCSha256 m_inner;
    BCSha256 m_outer;
};

} // namespace

// Each 32-byte output block is the XOR of a chain of MACs: the first over the salt and block
// number, each later one over the MAC before it. A 32-byte digest needs one block; with a 16-byte
// salt and 100000 iterations that is 100000 Mac calls of two compressions each.
int DerivePbkdf2Sha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                       unsigned long iterations, unsigned char* out, size_t outLength)
{
    if (!password || !salt || !out || iterations == 0 || outLength == 0)
        return 0;
    const BCHmacSha256 hmac(password, passwordLength);
    for (uint32_t block = 1; outLength > 0; ++block) {
        // Block numbers start at 1 and go in big-endian, so block 1 is 00 00 00 01.
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24),
                                        static_cast<unsigned char>(block >> 16), static_cast<unsigned char>(block >> 8),
                                        static_cast<unsigned char>(block)};
        unsigned char u[SHA256_SIZE], t[SHA256_SIZE];
        hmac.Mac(salt, saltLength, index, sizeof index, u);
        memcpy(t, u, sizeof t);
        // Starts at 1 because the MAC over the salt was the first iteration.
        for (unsigned long i = 1; i < iterations; ++i) {
            hmac.Mac(u, sizeof u, nullptr, 0, u);
            for (size_t k = 0; k < sizeof t; ++k)
                t[k] ^= u[k];
        }
        // The last block may be cut short: 40 bytes of output take 32 from block 1 and 8 from
        // block 2.
        const size_t take = outLength < sizeof t ? outLength : sizeof t;
        memcpy(out, t, take);
        out += take;
        outLength -= take;
        SecureZeroMemory(u, sizeof u);
        SecureZeroMemory(t, sizeof t);
    }
    return 1;
}

int MakePasswordDigest(const char* password, char* buffer, size_t size)
{
    // Emptied before anything can fail, so each later return of 0 leaves an empty string.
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
    // With a six-digit count the head takes 21 characters, the salt 21 to 52, the '$' 53, the
    // digest 54 to 117 and the NUL 118.
    int length = snprintf(text, sizeof text, "%s%lu$", kPrefix, PASSWORD_DIGEST_ITERATIONS);
    WriteHex(text + length, salt, sizeof salt);
    length += 2 * sizeof salt;
    text[length++] = '$';
    WriteHex(text + length, digest, sizeof digest);
    length += 2 * sizeof digest;
    text[length] = '\0';
    SecureZeroMemory(digest, sizeof digest);
    // The text is complete in the local array before the size is tested, so a short buffer never
    // gets part of it. A text of 118 characters needs at least 119 bytes.
    if (size_t(length) >= size)
        return 0;
    memcpy(buffer, text, size_t(length) + 1);
    return 1;
}

// Derives again with the salt and count from the stored text, not the current default, so digests
// made with another accepted count still verify.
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

// Only parses the text; no key is derived, so this costs far less than a verification.
int IsPasswordDigest(const char* stored)
{
    StoredDigest parsed;
    return ParseStoredDigest(stored, parsed);
}
