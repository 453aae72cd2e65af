// Times password digests under Wine: the first digest (which starts the
// crypto library and gathers entropy), then the mean of making and of
// verifying one. Run by hand: wine build/base/password_digest_bench.exe [count]
#include "PasswordDigest.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {
double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}
} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 20;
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
    return matched == count ? 0 : 1;
}
