// The cryptlib-shaped contexts against published vectors: DES output
// feedback from FIPS 81 and MD5 from RFC 1321.
#include "cryptlib.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// Checks the cryptlib-shaped contexts against known answers, mostly compared as lower-case hex.
// The DES and MD5 tests feed the same data whole and in pieces, since the result must not depend
// on how the calls are cut. Context holds the handles, and Md5 runs one complete hash in a context
// of its own. The last test takes contexts through their states and checks the error code for each
// wrong call.
std::string Hex(const void* bytes, int n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < n; ++i) {
        uint8_t b = static_cast<const uint8_t*>(bytes)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

const uint8_t kKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const uint8_t kIV[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
// 24 characters with the trailing space, three DES blocks; the terminating null is not enciphered.
const char kPlain[] = "Now is the time for all ";
const char kCipher[] = "f3096249c7f46e5135f24a242eeb3d3f3d6d5be3255af8c3";

// Owns one handle and releases it even when a failed ASSERT leaves the test early. A refused
// creation leaves c null, which the destructor skips. Do not copy it, as both copies would destroy
// the same handle.
struct Context {
    CRYPT_CONTEXT c = nullptr;
    ~Context()
    {
        if (c)
            cryptDestroyContext(c);
    }
};

// Hashes the first split bytes in one call and the rest in a second.
std::string Md5(const std::string& text, size_t split)
{
    Context md5;
    EXPECT_EQ(cryptCreateContext(&md5.c, CRYPT_ALGO_MD5, CRYPTMODE_NONE), CRYPT_OK);
    std::string copy = text;
    // An empty part must not be passed on, because a length of 0 would end the hash too early.
    if (split) {
        EXPECT_EQ(cryptEncrypt(md5.c, &copy[0], int(split)), CRYPT_OK);
    }
    if (copy.size() > split) {
        EXPECT_EQ(cryptEncrypt(md5.c, &copy[split], int(copy.size() - split)), CRYPT_OK);
    }
    EXPECT_EQ(cryptEncrypt(md5.c, nullptr, 0), CRYPT_OK);
    uint8_t digest[16];
    EXPECT_EQ(cryptGetHashValue(md5.c, digest, sizeof digest), 16);
    EXPECT_EQ(copy, text) << "hashing leaves the bytes alone";
    return Hex(digest, 16);
}

} // namespace

TEST(CryptContext, DesOutputFeedbackMatchesFips81InOneOrManyCalls)
{
    // 5 and 13 cut inside an 8-byte block, 8 cuts on a boundary, and 24 leaves a second call of
    // length 0, which DES accepts and ignores.
    for (int split : {24, 5, 8, 13}) {
        Context des;
        ASSERT_EQ(cryptCreateContext(&des.c, CRYPT_ALGO_DES, CRYPTMODE_OFB), CRYPT_OK);
        ASSERT_EQ(cryptLoadKey(des.c, kKey, 8), CRYPT_OK);
        ASSERT_EQ(cryptLoadIV(des.c, kIV, 8), CRYPT_OK);
        char buffer[24];
        memcpy(buffer, kPlain, 24);
        ASSERT_EQ(cryptEncrypt(des.c, buffer, split), CRYPT_OK);
        ASSERT_EQ(cryptEncrypt(des.c, buffer + split, 24 - split), CRYPT_OK);
        EXPECT_EQ(Hex(buffer, 24), kCipher) << "split at " << split;

        // A fresh stream from the same key and value deciphers it.
        ASSERT_EQ(cryptLoadIV(des.c, kIV, 8), CRYPT_OK);
        // Without the reload, deciphering would go on from byte 24 of the key stream and give
        // wrong text.
        ASSERT_EQ(cryptDecrypt(des.c, buffer, 24), CRYPT_OK);
        EXPECT_EQ(std::string(buffer, 24), kPlain);
    }
}

TEST(CryptContext, SevenByteKeyIsSpreadWithOddParity)
{
    // 0123456789abcd as 56 bits, seven to a byte, parity in the low bit.
    const uint8_t seven[7] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd};
    // The third byte, for example, takes the last two bits of 23 and the top five of 45, 1101000,
    // which shifts to 0xd0; its three ones are already odd, so the low bit stays 0.
    const uint8_t eight[8] = {0x01, 0x91, 0xd0, 0xad, 0x79, 0x4c, 0xae, 0x9b};
    char a[24], b[24];
    memcpy(a, kPlain, 24);
    memcpy(b, kPlain, 24);
    Context x, y;
    ASSERT_EQ(cryptCreateContext(&x.c, CRYPT_ALGO_DES, CRYPTMODE_OFB), CRYPT_OK);
    ASSERT_EQ(cryptCreateContext(&y.c, CRYPT_ALGO_DES, CRYPTMODE_OFB), CRYPT_OK);
    ASSERT_EQ(cryptLoadKey(x.c, seven, 7), CRYPT_OK);
    ASSERT_EQ(cryptLoadKey(y.c, eight, 8), CRYPT_OK);
    ASSERT_EQ(cryptLoadIV(x.c, kIV, 8), CRYPT_OK);
    ASSERT_EQ(cryptLoadIV(y.c, kIV, 8), CRYPT_OK);
    ASSERT_EQ(cryptEncrypt(x.c, a, 24), CRYPT_OK);
    ASSERT_EQ(cryptEncrypt(y.c, b, 24), CRYPT_OK);
    EXPECT_EQ(Hex(a, 24), Hex(b, 24));
    // Guards against both buffers matching only because neither was enciphered.
    EXPECT_NE(Hex(a, 24), Hex(kPlain, 24));
}

TEST(CryptContext, Md5MatchesRfc1321InOneOrManyCalls)
{
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Shared by all the cases, so bytes left over from one hash would spoil the next digest.
    Context reused;
    ASSERT_EQ(cryptCreateContext(&reused.c, CRYPT_ALGO_MD5, CRYPTMODE_NONE), CRYPT_OK);
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Md5(text, 0), c.digest) << text;
        // A third of the length cuts "message digest" into 4 and 10 bytes; for "" and "a" it is 0,
        // the same as the call above.
        EXPECT_EQ(Md5(text, text.size() / 3), c.digest) << text;

        // One context serves one hash after another.
        ASSERT_EQ(cryptResetHash(reused.c), CRYPT_OK);
        // For the empty text this call would already end the hash, and the ending call below would
        // return CRYPT_COMPLETE.
        if (!text.empty()) {
            ASSERT_EQ(cryptEncrypt(reused.c, &text[0], int(text.size())), CRYPT_OK);
        }
        ASSERT_EQ(cryptEncrypt(reused.c, nullptr, 0), CRYPT_OK);
        uint8_t digest[16];
        ASSERT_EQ(cryptGetHashValue(reused.c, digest, 16), 16);
        EXPECT_EQ(Hex(digest, 16), c.digest) << "reused for " << text;
    }
}

TEST(CryptContext, RefusesMisuse)
{
    Context des, md5;
    // Refused creations leave the handles null, so the same two Context objects can be filled
    // below without losing anything.
    EXPECT_EQ(cryptCreateContext(&des.c, CRYPT_ALGO_DES, CRYPTMODE_NONE), CRYPT_BADPARM);
    EXPECT_EQ(cryptCreateContext(&md5.c, CRYPT_ALGO_MD5, CRYPTMODE_OFB), CRYPT_BADPARM);
    ASSERT_EQ(cryptCreateContext(&des.c, CRYPT_ALGO_DES, CRYPTMODE_OFB), CRYPT_OK);
    ASSERT_EQ(cryptCreateContext(&md5.c, CRYPT_ALGO_MD5, CRYPTMODE_NONE), CRYPT_OK);
    char buffer[8] = {};

    EXPECT_EQ(cryptEncrypt(des.c, buffer, 8), CRYPT_NOTINITED) << "no key yet";
    EXPECT_EQ(cryptLoadKey(des.c, kKey, 6), CRYPT_BADPARM);
    EXPECT_EQ(cryptLoadIV(des.c, kIV, 4), CRYPT_BADPARM);
    // Only the parity bits are set; the 56 key bits are all zero.
    const uint8_t weak[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    EXPECT_EQ(cryptLoadKey(des.c, weak, 8), CRYPT_WEAKKEY);
    ASSERT_EQ(cryptLoadKey(des.c, kKey, 8), CRYPT_OK);
    EXPECT_EQ(cryptEncrypt(des.c, buffer, 8), CRYPT_NOTINITED) << "no initial value yet";

    uint8_t digest[16];
    EXPECT_EQ(cryptGetHashValue(md5.c, digest, 16), CRYPT_INCOMPLETE);
    EXPECT_EQ(cryptEncrypt(md5.c, nullptr, 0), CRYPT_OK);
    EXPECT_EQ(cryptEncrypt(md5.c, buffer, 8), CRYPT_COMPLETE);
    // One byte less than a digest needs. The hash is ended by now, so the size alone causes the
    // refusal.
    EXPECT_EQ(cryptGetHashValue(md5.c, digest, 15), CRYPT_BADPARM);
    EXPECT_EQ(cryptLoadKey(md5.c, kKey, 8), CRYPT_BADPARM);
    EXPECT_EQ(cryptResetHash(des.c), CRYPT_BADPARM);
}
