// libgcrypt start as its manual asks: version check, no secure memory
// (nothing here needs locked pages), then "initialization finished".
#include "CryptoLibrary.h"
#include <windows.h>
#include <bcrypt.h>
#include <gcrypt.h>
#include <cstdarg>
#include <cstdio>

namespace {

INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;
bool g_ready = false;

// The entropy gatherer prints notes (such as advice to run "diskperf -y")
// on its first use; only warnings and errors are worth a program's stderr.
void LogWarningsOnly(void*, int level, const char* format, va_list args)
{
    if (level >= GCRY_LOG_WARN && level != GCRY_LOG_DEBUG)
        vfprintf(stderr, format, args);
}

BOOL CALLBACK StartLibrary(PINIT_ONCE, PVOID, PVOID*)
{
    gcry_set_log_handler(LogWarningsOnly, nullptr);
    if (!gcry_check_version(GCRYPT_VERSION))
        return TRUE;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    g_ready = gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0 && !gcry_fips_mode_active();
    return TRUE;
}

} // namespace

int InitCryptoLibrary()
{
    InitOnceExecuteOnce(&g_once, StartLibrary, nullptr, nullptr);
    return g_ready;
}

bool FillRandomBytes(void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ULONG part = size > 0x10000000 ? 0x10000000 : ULONG(size);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        bytes += part;
        size -= part;
    }
    return true;
}
