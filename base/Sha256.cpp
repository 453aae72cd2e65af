// The SHA-256 compression function and padding (FIPS 180-4), portable and
// with the x86 SHA extensions.
#include "Sha256.h"
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>

namespace {

// Both compression functions read this table, the portable one a word at a time and the SHA one
// four neighbouring words per load, so it must stay contiguous and in round order.
const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31, since a shift by 32 is undefined; the callers here pass constants from 2 to
// 25.
inline uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// SSSE3 and SSE4.1 are tested as well as SHA because CompressWithSha also uses byte shuffles,
// alignr and blend. A processor without CPUID leaf 7 counts as having no SHA.
bool HasShaInstructions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & (1u << 29)) != 0; // SHA
}

// Set once during static initialization. Until then it is zero, so a hash made earlier by another
// static object takes the portable path and gets the same digest.
const bool g_hardware = HasShaInstructions();

// Four rounds at a time, the state as ABEF and CDGH, the message schedule
// kept in four registers that take turns.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithSha(uint32_t state[8], const unsigned char* block)
{
    // Reverses the bytes within each 32-bit lane, as the message words are big-endian.
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The array holds a to h in order, but the SHA instructions want {a,b,e,f} and {c,d,g,h};
    // these shuffles regroup it.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    // Kept to be added back after the 64 rounds.
    const __m128i abef = state0, cdgh = state1;

    __m128i w[4];
    for (int i = 0; i < 16; ++i) {
        // The first four turns take the 64 bytes of the block; later turns use words computed in
        // the registers.
        if (i < 4)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), swap);
        __m128i m = _mm_add_epi32(w[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
        // Does two rounds with the lower two words of m. The result is the new ABEF and the old
        // ABEF serves as the new CDGH, so the variables trade roles and the second call trades
        // them back.
        state1 = _mm_sha256rnds2_epu32(state1, state0, m);
        // Completes the four words for the next turn, from turn 3 (words 16 to 19) to turn 14
        // (words 60 to 63). The alignr picks the words seven places back: 9 to 12 for words 16 to
        // 19.
        if (i >= 3 && i <= 14) {
            __m128i& next = w[(i + 1) % 4];
            next = _mm_add_epi32(next, _mm_alignr_epi8(w[i % 4], w[(i + 3) % 4], 4));
            next = _mm_sha256msg2_epu32(next, w[i % 4]);
        }
        // Moves the upper two words down for the other two rounds.
        m = _mm_shuffle_epi32(m, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, m);
        // Begins the words needed three turns later. It must follow the step above, which still
        // reads this register's unchanged words.
        if (i >= 1 && i <= 12)
            w[(i - 1) % 4] = _mm_sha256msg1_epu32(w[(i - 1) % 4], w[i % 4]);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);

    // Undoes the regrouping, so the array again holds a to h and either function can take the next
    // block.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

} // namespace

bool Sha256CompressHardware(uint32_t state[8], const unsigned char* block)
{
    if (!g_hardware)
        return false;
    CompressWithSha(state, block);
    return true;
}

// The buffer keeps its old bytes; with m_buffered at 0 they are never hashed.
void BCSha256::Reset()
{
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(m_state, initial, sizeof m_state);
    m_length = 0;
    m_buffered = 0;
}

void Sha256CompressPortable(uint32_t state[8], const unsigned char* block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8
               | uint32_t(block[4 * i + 3]);
    // Extends the 16 message words to 64, each from the words 16, 15, 7 and 2 places back.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        // The shift runs from h down to a so that each variable is read before it is overwritten;
        // e needs the old d.
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Takes input in pieces of any size and leaves fewer than 64 bytes buffered. With 60 bytes waiting
// and 10 arriving, 4 complete the block, which is compressed, and 6 are buffered.
void BCSha256::Update(const void* data, size_t length)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    m_length += length;
    if (m_buffered) {
        const size_t take = length < SHA256_BLOCK - m_buffered ? length : SHA256_BLOCK - m_buffered;
        memcpy(m_buffer + m_buffered, in, take);
        m_buffered += take;
        in += take;
        length -= take;
        // Returns before the copy at the end, which would overwrite the start of the unfinished
        // block.
        if (m_buffered < SHA256_BLOCK)
            return;
        Compress(m_buffer);
        m_buffered = 0;
    }
    for (; length >= SHA256_BLOCK; in += SHA256_BLOCK, length -= SHA256_BLOCK)
        Compress(in);
    memcpy(m_buffer, in, length);
    m_buffered = length;
}

void BCSha256::Final(unsigned char out[SHA256_SIZE])
{
    // Taken before the padding, because Update counts the padding bytes in m_length too.
    const uint64_t bits = m_length * 8;
    const unsigned char pad = 0x80;
    Update(&pad, 1);
    const unsigned char zero[SHA256_BLOCK] = {};
    // Fills with zeros up to byte 56 of a block, leaving 8 for the length. After 3 bytes of
    // message and the 0x80, 4 are buffered and 52 zeros follow; after 60 bytes, 61 are buffered
    // and 59 zeros run on into a second block.
    Update(zero, (SHA256_BLOCK + 56 - m_buffered) % SHA256_BLOCK);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // These 8 bytes complete the block, so Update compresses it and m_state is final.
    Update(length, sizeof length);
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<unsigned char>(m_state[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(m_state[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(m_state[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(m_state[i]);
    }
}
