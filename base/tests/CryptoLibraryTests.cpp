// The crypto library starts once and digests correctly under Wine, and
// random bytes come from the system.
#include "CryptoLibrary.h"
#include <gcrypt.h>
#include <cstring>
#include <gtest/gtest.h>

TEST(CryptoLibrary, StartsOnceAndHashes)
{
    ASSERT_EQ(InitCryptoLibrary(), 1);
    ASSERT_EQ(InitCryptoLibrary(), 1);
    unsigned char digest[16];
    gcry_md_hash_buffer(GCRY_MD_MD5, digest, "abc", 3);
    const unsigned char expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(memcmp(digest, expected, 16), 0);
}

TEST(CryptoLibrary, RandomBytesComeFromTheSystem)
{
    unsigned char first[64] = {};
    unsigned char second[64] = {};
    ASSERT_TRUE(FillRandomBytes(first, sizeof first));
    ASSERT_TRUE(FillRandomBytes(second, sizeof second));
    EXPECT_NE(memcmp(first, second, sizeof first), 0);
    // The last bytes are filled as well as the first.
    const unsigned char zero[16] = {};
    EXPECT_NE(memcmp(first + 48, zero, sizeof zero), 0);
    EXPECT_TRUE(FillRandomBytes(first, 0));
}
