// SHA-256 of our own, for the password digests: each thread hashes on its
// own state with no library call, so that many digests run side by side
// (the crypto library's calls serialise threads under Wine). Blocks go
// through the processor's SHA instructions where it has them.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t SHA256_SIZE = 32;
constexpr size_t SHA256_BLOCK = 64;

// One 64-byte block into the state, in plain C++.
void Sha256CompressPortable(uint32_t state[8], const unsigned char* block);
// The same with the SHA instructions; false (state untouched) without them.
bool Sha256CompressHardware(uint32_t state[8], const unsigned char* block);

class BCSha256 {
public:
    BCSha256() { Reset(); }
    void Reset();
    void Update(const void* data, size_t length);
    // The digest; the state must be Reset before further use.
    void Final(unsigned char out[SHA256_SIZE]);

private:
    void Compress(const unsigned char* block)
    {
        if (!Sha256CompressHardware(m_state, block))
            Sha256CompressPortable(m_state, block);
    }

    uint32_t m_state[8];
    uint64_t m_length = 0; // bytes so far
    unsigned char m_buffer[SHA256_BLOCK];
    size_t m_buffered = 0;
};
