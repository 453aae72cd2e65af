// Salted one-way password digests, as the users table and the administrator
// "Password" setting keep them: PBKDF2-HMAC-SHA256 with a 16-byte random
// salt, stored as the text
//   pbkdf2-sha256$<iterations>$<salt, 32 lowercase hex>$<digest, 64 lowercase hex>
// Every function starts the crypto library itself.
#pragma once
#include <cstddef>

// Iterations of a new digest, and the counts a stored text may carry.
constexpr unsigned long PASSWORD_DIGEST_ITERATIONS = 100000;
constexpr unsigned long PASSWORD_DIGEST_MIN_ITERATIONS = 100000;
constexpr unsigned long PASSWORD_DIGEST_MAX_ITERATIONS = 10000000;
// Buffer for a stored text, NUL included: the password column's 128
// characters and the NUL (the longest text is 120 characters).
constexpr size_t PASSWORD_DIGEST_SIZE = 129;

// Writes the stored text of a new digest of password into buffer; 1 on
// success, 0 (buffer emptied when it has room) for a null password, a buffer
// too small or a crypto library failure.
int MakePasswordDigest(const char* password, char* buffer, size_t size);
// 1 when password matches the stored text; 0 for a mismatch and for a null,
// malformed or out-of-range stored text. The digests compare in constant time.
int VerifyPasswordDigest(const char* password, const char* stored);
// 1 when stored is a well-formed digest text with an accepted iteration
// count. A password (at most 8 characters) is never taken for one.
int IsPasswordDigest(const char* stored);

// The raw key derivation behind the digests: 1 on success.
int DerivePbkdf2Sha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                       unsigned long iterations, unsigned char* out, size_t outLength);
