// The checked start of a downloaded patch.
#include "PatchRun.h"
#include "CryptoLibrary.h"
#include "Registry.h"
#include <gcrypt.h>
#include <shellapi.h>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Starts a downloaded file only after two comparisons: the reported digest against the registry
// setting, then the file's own digest against the reported one. HandleDigest reads through the
// handle that RunCheckedPatch keeps open until the shell call returns, so the bytes hashed are the
// bytes started. A SHA-256 sum has 32 bytes, two digits each.
constexpr size_t DIGEST_DIGITS = 64;

// The digest of everything the handle reads, or empty when it cannot be read.
std::string HandleDigest(HANDLE file)
{
    gcry_md_hd_t hash = nullptr;
    if (!InitCryptoLibrary() || gcry_md_open(&hash, GCRY_MD_SHA256, 0) != 0)
        return std::string();
    // Stays empty when a read fails, and SameDigest then refuses it for its length.
    std::string digest;
    std::vector<unsigned char> block(65536);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, block.data(), DWORD(block.size()), &got, nullptr))
            break;
        // A successful read of 0 bytes is the end of the file; only there is the sum complete.
        if (got == 0) {
            // The sum lies in memory of the hash handle, so it is turned into text before
            // gcry_md_close.
            digest = DigestText(gcry_md_read(hash, GCRY_MD_SHA256));
            break;
        }
        gcry_md_write(hash, block.data(), got);
    }
    gcry_md_close(hash);
    return digest;
}

bool SameDigest(const char* a, const std::string& b)
{
    // The lengths are settled first, so the loop can index both texts. Upper and lower case digits
    // count as equal.
    if (strlen(a) != DIGEST_DIGITS || b.size() != DIGEST_DIGITS)
        return false;
    for (size_t i = 0; i < DIGEST_DIGITS; ++i)
        if (!isxdigit(static_cast<unsigned char>(a[i])) || tolower(a[i]) != tolower(b[i]))
            return false;
    return true;
}

} // namespace

bool MatchesPatchDigest(const std::string& digest)
{
    char expected[80] = "";
    return ReadRegString(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, DEFAULT_PREFS, "Patch Digest", expected,
                         sizeof expected)
           && SameDigest(expected, digest);
}

std::string DigestText(const unsigned char* sum)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < DIGEST_DIGITS / 2; ++i) {
        // The high half of the byte comes first: 0xA7 becomes "a7".
        text += hex[sum[i] >> 4];
        text += hex[sum[i] & 15];
    }
    return text;
}

BCPatchRun RunCheckedPatch(HWND window, const std::string& path, const std::string& reportedDigest)
{
    if (!MatchesPatchDigest(reportedDigest))
        return BCPatchRun::Refused;
    // Shared for reading only: the program's start reads it, nobody may
    // write, rename or delete it between the check and the start.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return BCPatchRun::Refused;
    BCPatchRun result = BCPatchRun::Refused;
    // ShellExecuteA reports success with a value above 32; smaller ones are error codes.
    if (SameDigest(HandleDigest(file).c_str(), reportedDigest))
        result = INT_PTR(::ShellExecuteA(window, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32
                     ? BCPatchRun::Started
                     : BCPatchRun::NotStarted;
    ::CloseHandle(file);
    return result;
}
