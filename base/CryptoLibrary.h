// One-time start of libgcrypt, the crypto library behind password digests
// and the client's enciphered record files. Safe to call from any thread.
#pragma once

// Nonzero once the library is started (never in FIPS mode).
int InitCryptoLibrary();
