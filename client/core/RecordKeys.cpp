// Per-owner record keys: HMAC-SHA256 of the owner's number under a 32-byte
// secret that CryptProtectData guards in the owner's registry key.
#include "RecordKeys.h"
#include "CryptoLibrary.h"
#include "RecordCipher.h"
#include "Registry.h"
#include "cryptlib.h"
#include <windows.h>
#include <wincrypt.h>
#include <gcrypt.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Derives a record key for an owner from a random secret that is made once and then read back from
// the registry. GetSecret finds or makes the secret, and DeriveOwnerRecordKey runs HMAC over a
// label, the owner's number and a round byte until the cipher accepts the result. The same secret
// and number give the same key each time, so a change to the message or the round order would make
// existing files unreadable.
const char* const kSecretValue = "Record Secret";
constexpr DWORD SECRET_SIZE = 32;
constexpr DWORD MAX_PROTECTED = 4096;

struct Secret {
    uint8_t bytes[SECRET_SIZE];
    // Runs on every return path, so the plain secret does not stay on the stack.
    ~Secret() { SecureZeroMemory(bytes, sizeof bytes); }
};

// Built from the number rather than g_ownerKey, so it also works for an owner who is not current.
std::string OwnerPath(uint32_t number)
{
    char path[128];
    snprintf(path, sizeof path, "%sOwners\\%u\\", CLIENT_REGISTRY_KEY, number);
    return path;
}

bool Unprotect(const std::vector<BYTE>& blob, Secret& secret)
{
    DATA_BLOB in = {DWORD(blob.size()), const_cast<BYTE*>(blob.data())}, out = {};
    // UI_FORBIDDEN makes the call fail instead of showing a prompt.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    bool ok = out.cbData == SECRET_SIZE;
    if (ok)
        memcpy(secret.bytes, out.pbData, SECRET_SIZE);
    // The system allocated this plain copy, so it is wiped and then freed here, even when its size
    // is wrong.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return ok;
}

bool MakeSecret(const std::string& path, Secret& secret)
{
    if (cryptGetRandom(secret.bytes, SECRET_SIZE) != CRYPT_OK)
        return false;
    DATA_BLOB in = {SECRET_SIZE, secret.bytes}, out = {};
    if (!CryptProtectData(&in, L"Talvo record key", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    // A secret that could not be stored counts as a failure; files made with it could not be read
    // in a later run.
    bool ok = WriteRegBinary(HKEY_CURRENT_USER, path.c_str(), "", kSecretValue, out.pbData, out.cbData) != 0;
    LocalFree(out.pbData);
    return ok;
}

bool GetSecret(uint32_t number, Secret& secret)
{
    std::string path = OwnerPath(number);
    std::vector<BYTE> blob(MAX_PROTECTED);
    DWORD length = MAX_PROTECTED;
    BCRegKey key;
    if (key.OpenKey(HKEY_CURRENT_USER, path.c_str())) {
        DWORD type = 0;
        // Asks only whether the value exists, without fetching it, to tell first use from a value
        // that cannot be read.
        LONG found = RegQueryValueExA(key.GetKey(), kSecretValue, nullptr, &type, nullptr, nullptr);
        if (found == ERROR_SUCCESS) {
            // A secret that is there but unusable is never replaced: the
            // files made with it would be lost for good.
            if (!key.ReadBinary(kSecretValue, blob.data(), &length))
                return false;
            blob.resize(length);
            return Unprotect(blob, secret);
        }
    }
    return MakeSecret(path, secret);
}

bool IsWeakKey(const uint8_t key[RECORD_KEY_SIZE])
{
    CRYPT_CONTEXT des = nullptr;
    if (cryptCreateContext(&des, CRYPT_ALGO_DES, CRYPTMODE_OFB) != CRYPT_OK)
        return false;
    bool weak = cryptLoadKey(des, key, RECORD_KEY_SIZE) == CRYPT_WEAKKEY;
    cryptDestroyContext(des);
    return weak;
}

} // namespace

// The caller must check the result, since key may hold a rejected candidate when 0 is returned.
int DeriveOwnerRecordKey(uint32_t number, uint8_t key[RECORD_KEY_SIZE])
{
    Secret secret;
    if (!InitCryptoLibrary() || !GetSecret(number, secret))
        return 0;
    // The round byte changes the message, so a rejected key leads to a different one in the next
    // round.
    for (uint8_t round = 0; round < 16; ++round) {
        gcry_md_hd_t hmac = nullptr;
        if (gcry_md_open(&hmac, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) || gcry_md_setkey(hmac, secret.bytes, SECRET_SIZE)) {
            gcry_md_close(hmac);
            return 0;
        }
        const char label[] = "Talvo record key";
        // sizeof label counts the NUL: 17 bytes of label, 4 of number and 1 of round make 22.
        uint8_t message[sizeof label + 5];
        memcpy(message, label, sizeof label);
        // Low byte first whatever the machine's order: 0x01020304 goes in as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            message[sizeof label + i] = uint8_t(number >> (8 * i));
        message[sizeof label + 4] = round;
        gcry_md_write(hmac, message, sizeof message);
        // The digest belongs to the handle, so its first bytes are copied before the close.
        memcpy(key, gcry_md_read(hmac, GCRY_MD_SHA256), RECORD_KEY_SIZE);
        gcry_md_close(hmac);
        if (!IsWeakKey(key))
            return 1;
    }
    return 0;
}

void InstallOwnerRecordKeys() { SetRecordKeyProvider(&DeriveOwnerRecordKey); }
