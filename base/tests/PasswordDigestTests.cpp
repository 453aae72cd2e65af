// Password digests: SHA-256 against published answers on both of its ways,
// the key derivation against published PBKDF2-HMAC-SHA256 vectors, the
// stored text form, verification and refusal of bad texts.
#include "PasswordDigest.h"
#include "Sha256.h"
#include <gtest/gtest.h>
#include <cstring>
#include <regex>
#include <string>

namespace {

// The high half of each byte comes first and letters are lowercase, so 0xBA gives "ba", the form
// the expected strings use.
std::string ToHex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Takes two digits at a time and drops an odd last one. std::stoi throws on a pair that does not
// start as a number, so callers pass checked hex. The result may contain zero bytes, so use its
// size and not strlen.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The salt is fresh on each call, so a test that needs one text twice must keep the result. EXPECT
// is used because ASSERT cannot return from a function with a value.
std::string MakeDigest(const char* password)
{
    char text[PASSWORD_DIGEST_SIZE];
    EXPECT_EQ(MakePasswordDigest(password, text, sizeof text), 1);
    return text;
}

} // namespace

TEST(Sha256, PublishedAnswersAndBothWaysAgree)
{
    // messages that end inside, at and past the padding's room in a block
    struct Case {
        // SHA-256 padding needs 9 bytes, a marker and an 8-byte length. The 56-byte message leaves
        // only 8 in its 64-byte block, so it needs a second block, while the empty one and "abc"
        // fit in one.
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.size());
        BCSha256 h;
        // Two halves test the carrying of a partial block between calls: 56 bytes go in as 28 and
        // 28, and half a million leaves 32 bytes over after 7812 whole blocks. The empty message
        // makes two updates of size zero.
        h.Update(c.message.data(), c.message.size() / 2);
        h.Update(c.message.data() + c.message.size() / 2, c.message.size() - c.message.size() / 2);
        unsigned char out[SHA256_SIZE];
        h.Final(out);
        EXPECT_EQ(ToHex(out, sizeof out), c.digest);
    }
    // The processor's way, where it has one, gives the portable way's state.
    unsigned char block[SHA256_BLOCK];
    for (int round = 0; round < 8; ++round) {
        for (size_t i = 0; i < sizeof block; ++i)
            block[i] = static_cast<unsigned char>(i * 37 + round * 101);
        // The standard SHA-256 starting state, with the last word moved by the round so that both
        // state and block differ each time.
        uint32_t portable[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, uint32_t(0x5be0cd19 + round)};
        uint32_t hardware[8];
        memcpy(hardware, portable, sizeof hardware);
        Sha256CompressPortable(portable, block);
        // Skipping ends the test here, after the published answers were already checked with
        // whichever way Final used.
        if (!Sha256CompressHardware(hardware, block))
            GTEST_SKIP() << "no SHA instructions here";
        EXPECT_EQ(0, memcmp(portable, hardware, sizeof portable)) << round;
    }
}

TEST(PasswordDigest, KeyDerivationMatchesPublishedVectors)
{
    struct Vector {
        // Strings with explicit sizes, because one vector has a zero byte inside both password and
        // salt.
        std::string password, salt;
        unsigned long iterations;
        const char* expected;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        // Longer than one digest block: the output is two blocks, cut.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const Vector& v : vectors) {
        unsigned char out[64];
        // The wanted length follows from the hex text: 32 digits ask for 16 bytes, 80 for 40, and
        // 128 for 64, which fills the buffer exactly.
        size_t length = strlen(v.expected) / 2;
        ASSERT_EQ(DerivePbkdf2Sha256(v.password.data(), v.password.size(), v.salt.data(), v.salt.size(), v.iterations,
                                     out, length),
                  1);
        EXPECT_EQ(ToHex(out, length), v.expected) << v.password << " / " << v.iterations;
    }
}

TEST(PasswordDigest, StoredTextIsThePublishedFormOfTheDerivation)
{
    std::string text = MakeDigest("s3cret");
    std::smatch m;
    // The whole text must match, with 32 hex digits for a 16-byte salt and 64 for a 32-byte
    // digest. It is fatal on failure, since the groups are read below.
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(pbkdf2-sha256\$(\d+)\$([0-9a-f]{32})\$([0-9a-f]{64}))")))
        << text;
    EXPECT_EQ(std::stoul(m[1]), PASSWORD_DIGEST_ITERATIONS);
    // Strictly less, so the closing NUL fits as well.
    EXPECT_LT(text.size(), PASSWORD_DIGEST_SIZE);

    // The derivation takes the salt's raw bytes and not its hex digits. Deriving again from the
    // parsed parts proves that the text alone is enough to verify a password.
    std::string salt = FromHex(m[2]);
    unsigned char digest[32];
    ASSERT_EQ(
        DerivePbkdf2Sha256("s3cret", 6, salt.data(), salt.size(), PASSWORD_DIGEST_ITERATIONS, digest, sizeof digest),
        1);
    EXPECT_EQ(ToHex(digest, sizeof digest), m[3].str());

    // A fresh salt every time: the same password never gives the same text.
    EXPECT_NE(MakeDigest("s3cret"), text);
}

TEST(PasswordDigest, VerifiesOnlyTheSamePassword)
{
    std::string stored = MakeDigest("Abc12345");
    EXPECT_EQ(VerifyPasswordDigest("Abc12345", stored.c_str()), 1);
    // The wrong ones differ in case, lack the last character, have one more, or start with a
    // space, so neither a prefix nor a trimmed match may pass.
    for (const char* wrong : {"abc12345", "Abc1234", "Abc123456", " Abc12345", ""})
        EXPECT_EQ(VerifyPasswordDigest(wrong, stored.c_str()), 0) << '"' << wrong << '"';
    EXPECT_EQ(VerifyPasswordDigest(nullptr, stored.c_str()), 0);

    // The empty password is a password like any other.
    std::string empty = MakeDigest("");
    EXPECT_EQ(VerifyPasswordDigest("", empty.c_str()), 1);
    EXPECT_EQ(VerifyPasswordDigest("x", empty.c_str()), 0);
}

TEST(PasswordDigest, ReadsTheIterationCountFromTheText)
{
    // Made by another tool with more iterations than ours.
    const char salt[] = "0123456789abcdef";
    unsigned char digest[32];
    // The array also holds a closing NUL, so the salt length is given as 16 and not as sizeof.
    ASSERT_EQ(DerivePbkdf2Sha256("pw", 2, salt, 16, 150000, digest, sizeof digest), 1);
    std::string stored = "pbkdf2-sha256$150000$" + ToHex(reinterpret_cast<const unsigned char*>(salt), 16) + "$"
                         + ToHex(digest, sizeof digest);
    EXPECT_EQ(IsPasswordDigest(stored.c_str()), 1);
    // Succeeds only if the derivation runs 150000 times as the text says, since another count
    // gives another digest.
    EXPECT_EQ(VerifyPasswordDigest("pw", stored.c_str()), 1);
    EXPECT_EQ(VerifyPasswordDigest("pW", stored.c_str()), 0);
}

TEST(PasswordDigest, RefusesMalformedStoredTexts)
{
    const std::string good = MakeDigest("pw");
    // The name and its dollar sign take 14 characters and "100000$" takes 7, so the salt starts at
    // 21. It ends at 52, a dollar sign follows at 53, and the digest starts at 54. The next line
    // rebuilds the text to confirm these offsets, which move if the default count gets more or
    // fewer digits.
    const std::string salt = good.substr(21, 32), hash = good.substr(54, 64);
    ASSERT_EQ(good, "pbkdf2-sha256$100000$" + salt + "$" + hash);
    std::string upper = hash;
    for (char& c : upper)
        c = char(toupper(c));

    // Each text spoils one part of the form. A leading zero or a plus sign would still read as
    // 100000 with strtoul, so the count has to be checked as text too. The last entries show that
    // nothing may follow the digest.
    const std::string malformed[] = {
        "",
        "pw",                                      // a password kept in clear
        "pbkdf2-sha1$100000$" + salt + "$" + hash, // another digest
        "PBKDF2-SHA256$100000$" + salt + "$" + hash,
        "pbkdf2-sha256$$" + salt + "$" + hash,
        "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$99999$" + salt + "$" + hash,      // below the accepted range
        "pbkdf2-sha256$10000001$" + salt + "$" + hash,   // above it: minutes of work
        "pbkdf2-sha256$4294967396$" + salt + "$" + hash, // overflows 32 bits
        "pbkdf2-sha256$0100000$" + salt + "$" + hash,
        "pbkdf2-sha256$+100000$" + salt + "$" + hash,
        "pbkdf2-sha256$100000" + salt + "$" + hash,
        "pbkdf2-sha256$100000$" + salt.substr(2) + "$" + hash, // short salt
        "pbkdf2-sha256$100000$" + salt + "00$" + hash,         // long salt
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(1),
        "pbkdf2-sha256$100000$" + salt + "$" + upper,
        "pbkdf2-sha256$100000$" + salt + "$" + hash + "0",
        "pbkdf2-sha256$100000$" + salt + "$" + hash + " ",
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(0, 63) + "g",
        "pbkdf2-sha256$100000$" + salt + "$" + hash + "$",
    };
    for (const std::string& text : malformed) {
        EXPECT_EQ(IsPasswordDigest(text.c_str()), 0) << text;
        // The password is the right one, so the refusal is owed to the stored text.
        EXPECT_EQ(VerifyPasswordDigest("pw", text.c_str()), 0) << text;
    }
    EXPECT_EQ(IsPasswordDigest(nullptr), 0);
    EXPECT_EQ(VerifyPasswordDigest("pw", nullptr), 0);
    // A salt or digest cut short by a NUL is not read past its end.
    std::string cut = good;
    // Index 30 lies inside the salt, leaving 9 of its 32 digits before the end.
    cut[30] = '\0';
    EXPECT_EQ(VerifyPasswordDigest("pw", cut.c_str()), 0);
}

TEST(PasswordDigest, RefusesABufferTooSmall)
{
    char buffer[PASSWORD_DIGEST_SIZE];
    // Salt and digest have fixed widths, so every text made with the same count is equally long:
    // 118 characters, or 119 bytes with the NUL.
    const size_t needed = MakeDigest("pw").size() + 1;
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MakePasswordDigest("pw", buffer, needed - 1), 0);
    // A refused call leaves an empty string. The byte just past the size it was given still holds
    // its 'x', so nothing was written there.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[needed - 1], 'x');
    EXPECT_EQ(MakePasswordDigest(nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(MakePasswordDigest("pw", buffer, needed), 1);
}
