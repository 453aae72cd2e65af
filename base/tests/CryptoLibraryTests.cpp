// The crypto library starts once and digests correctly under Wine.
#include "CryptoLibrary.h"
#include <gcrypt.h>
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
