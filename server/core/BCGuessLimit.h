// The brake on password guessing: failed password checks are counted per
// source address; past a small burst the address is answered busy, without
// a digest being computed, for a time that doubles while failures go on.
// Nothing is kept per UIN, so a guesser can never lock a user out.
#pragma once
#include <windows.h>
#include <cstdint>
#include <unordered_map>

// Failures an address may have before it is held back.
constexpr uint32_t BC_GUESS_BURST = 5;
// The first hold, doubled by every further failure up to the longest.
constexpr uint64_t BC_GUESS_FIRST_HOLD_MS = 1000;
constexpr uint64_t BC_GUESS_LONGEST_HOLD_MS = 300000;
// An address quiet this long after its last failure starts afresh.
constexpr uint64_t BC_GUESS_FORGET_MS = 900000;
// Addresses remembered at most; when full, the longest quiet one goes.
constexpr size_t BC_GUESS_MAX_ADDRESSES = 8192;

class BCGuessLimit {
public:
    BCGuessLimit();
    ~BCGuessLimit();
    BCGuessLimit(const BCGuessLimit&) = delete;
    BCGuessLimit& operator=(const BCGuessLimit&) = delete;

    // 1 when a password from this address may be checked now; 0 while the
    // address is held back (the asker is answered busy).
    int MayCheck(uint32_t address);
    // The verdict of a check that ran: a failure counts, a success clears.
    void Failed(uint32_t address);
    void Succeeded(uint32_t address);

    size_t GetAddressCount();

private:
    struct Entry {
        uint32_t failures = 0;
        uint64_t lastFailure = 0;
        uint64_t heldUntil = 0;
    };
    void ForgetQuiet(uint64_t now);

    CRITICAL_SECTION m_lock;
    std::unordered_map<uint32_t, Entry> m_entries;
};
