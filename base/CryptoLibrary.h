// One-time start of libgcrypt, the crypto library behind password digests
// and the client's enciphered record files. Safe to call from any thread.
#pragma once
#include <cstddef>

// Nonzero once the library is started (never in FIPS mode).
int InitCryptoLibrary();

// Fills the buffer from the system's random number generator; false when
// it gives nothing. Salts, keys and passwords come from here, not from
// libgcrypt's gatherer, which walks every process's handle table: Wine 8's
// wineserver crashes on that while another process is starting.
bool FillRandomBytes(void* buffer, size_t size);
