// Times password digests under Wine: the first digest (which starts the
// crypto library and gathers entropy), the mean of making and of verifying
// one, then derivations per second on 1, 2, 4, ... threads at once, ours
// beside the crypto library's own (the floor, measured in the same run). Run by hand: wine
// build/base/password_digest_bench.exe [count]
#include "CryptoLibrary.h"
#include "PasswordDigest.h"
#include <windows.h>
#include <gcrypt.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
// Measures the cost of password digests one at a time and then the throughput of bare key
// derivations on several threads. The very first digest is timed by itself before anything else
// touches the crypto library, so its start-up cost stays out of the later means. PerSecond then
// runs the same workload through either derivation, chosen by function pointer. The exit code is 0
// only when the verified digests all matched.
double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}
using Derive = void (*)();

void OurDerivation()
{
    unsigned char salt[16] = {1}, out[32];
    DerivePbkdf2Sha256("password", 8, salt, sizeof salt, PASSWORD_DIGEST_ITERATIONS, out, sizeof out);
}

// Uses the same password, salt, iteration count and output size as OurDerivation, so the ratio
// compares the two implementations and not their inputs.
void LibraryDerivation()
{
    unsigned char salt[16] = {1}, out[32];
    gcry_kdf_derive("password", 8, GCRY_KDF_PBKDF2, GCRY_MD_SHA256, salt, sizeof salt, PASSWORD_DIGEST_ITERATIONS,
                    sizeof out, out);
}

struct Run {
    Derive derive;
    int count;
};

DWORD WINAPI RunDerivations(LPVOID arg)
{
    const Run* r = static_cast<const Run*>(arg);
    for (int i = 0; i < r->count; ++i)
        r->derive();
    return 0;
}

// Derivations per second with this many threads deriving count each.
double PerSecond(Derive derive, int threads, int count)
{
    // One Run serves all the threads, which only read it. It lives in this stack frame, so the
    // function must not return before the wait has ended.
    Run r{derive, count};
    HANDLE handles[64];
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    for (int i = 0; i < threads; ++i)
        handles[i] = CreateThread(nullptr, 0, RunDerivations, &r, 0, nullptr);
    WaitForMultipleObjects(DWORD(threads), handles, TRUE, INFINITE);
    QueryPerformanceCounter(&to);
    for (int i = 0; i < threads; ++i)
        CloseHandle(handles[i]);
    // Each thread does count derivations: 4 threads with 20 each in 2000 ms make 80 * 1000 / 2000
    // = 40 per second.
    return threads * count * 1000.0 / Milliseconds(from, to);
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 20;
    // atoi gives 0 for text that is no number; at least one run is needed because the means divide
    // by count.
    if (count < 1)
        count = 1;
    char stored[PASSWORD_DIGEST_SIZE];
    LARGE_INTEGER t0, t1, t2, t3;
    QueryPerformanceCounter(&t0);
    MakePasswordDigest("first", stored, sizeof stored);
    QueryPerformanceCounter(&t1);
    for (int i = 0; i < count; ++i)
        MakePasswordDigest("password", stored, sizeof stored);
    QueryPerformanceCounter(&t2);
    int matched = 0;
    for (int i = 0; i < count; ++i)
        matched += VerifyPasswordDigest("password", stored);
    QueryPerformanceCounter(&t3);
    printf("first digest %.1f ms; make %.1f ms, verify %.1f ms each (%lu iterations, %d runs, %d matched)\n",
           Milliseconds(t0, t1), Milliseconds(t1, t2) / count, Milliseconds(t2, t3) / count, PASSWORD_DIGEST_ITERATIONS,
           count, matched);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // Held to 64, the size of the handle array in PerSecond and the most that
    // WaitForMultipleObjects accepts.
    const int cores = int(info.dwNumberOfProcessors) < 64 ? int(info.dwNumberOfProcessors) : 64;
    // LibraryDerivation calls the library directly from several threads, so it is started here,
    // before any of them exists.
    InitCryptoLibrary();
    printf("derivations per second, ours and the library's (ratio):");
    for (int threads : {1, 2, 4, 8, cores}) {
        if (threads > cores || (threads == cores && cores <= 8))
            continue;
        const double ours = PerSecond(OurDerivation, threads, count);
        const double library = PerSecond(LibraryDerivation, threads, count);
        printf(" %d thread%s %.1f and %.1f (%.2fx);", threads, threads > 1 ? "s" : "", ours, library, ours / library);
    }
    printf(" %d cores\n", cores);
    return matched == count ? 0 : 1;
}
