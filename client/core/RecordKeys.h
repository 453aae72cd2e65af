// The client's record-file keys. Each owner's key is derived from the
// owner's number and a random secret kept under the owner's registry key,
// protected for the Windows user; the number alone (public, and the files'
// name) never gives the key.
#pragma once
#include <cstdint>

// Registers DeriveOwnerRecordKey with the record files; call once at start.
void InstallOwnerRecordKeys();
// Makes the owner's secret on first use; 0 when it exists but cannot be
// unprotected (then nothing of that owner can be deciphered).
int DeriveOwnerRecordKey(uint32_t number, uint8_t key[7]);
