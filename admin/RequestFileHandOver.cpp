// The registration-request file's hand-over: rename, read, keep the rest.
#include "RequestFileHandOver.h"
#include "BCClock.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include <windows.h>
#include <vector>

namespace {

// -1 when the file is missing or too large to read as one stream.
long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    if (data.nFileSizeHigh || data.nFileSizeLow > 0x7FFFFFFFu)
        return -1;
    return long(data.nFileSizeLow);
}

// The bytes of the file from offset to its end; false when they cannot be read.
bool ReadRest(const std::string& path, long offset, std::vector<char>* bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    char chunk[4096];
    DWORD n = 0;
    while (ok && ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n)
        bytes->insert(bytes->end(), chunk, chunk + n);
    CloseHandle(file);
    return ok;
}

// Keeps the rest of the copy from offset under a ".bad-<seconds>" name
// that no earlier rest holds; the name, or empty when nothing could be kept.
std::string KeepRest(const char* path, const std::string& copy, long offset)
{
    std::string name = std::string(path) + ".bad-" + std::to_string(BCClock::Seconds());
    for (int n = 1; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        name = std::string(path) + ".bad-" + std::to_string(BCClock::Seconds()) + "-" + std::to_string(n);
    std::vector<char> rest;
    if (ReadRest(copy, offset, &rest)) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const bool ok =
                rest.empty()
                || (WriteFile(file, rest.data(), DWORD(rest.size()), &written, nullptr) && written == rest.size());
            CloseHandle(file);
            if (ok)
                return name;
            DeleteFileA(name.c_str());
        }
    }
    // The whole copy then, entries already taken included: nothing is lost.
    return MoveFileExA(copy.c_str(), name.c_str(), 0) ? name : std::string();
}

// Reads every whole entry of the copy and removes it.
void ReadCopy(const char* path, const std::string& copy, const std::function<void(ZCStream&)>& readEntry,
              BCHandOverResult* result)
{
    const long size = FileSize(copy);
    long at = 0;
    bool whole = size >= 0;
    if (size > 0) {
        ZCFileStream stream;
        try {
            stream.Open(copy.c_str(), ZC_MODE_READ);
            while (at < size) {
                readEntry(stream);
                ++result->entries;
                at = stream.Tell();
            }
        } catch (const ZCException&) {
            whole = false;
        }
        stream.Close();
    }
    if (!whole) {
        result->bad = KeepRest(path, copy, at);
        if (result->bad.empty())
            return; // the copy stays and is merged again next time
    }
    DeleteFileA(copy.c_str());
}

} // namespace

std::string MergingFileName(const char* path) { return std::string(path) + ".merging"; }

BCHandOverResult TakeRequestFile(const char* path, const std::function<void(ZCStream&)>& readEntry)
{
    BCHandOverResult result;
    const std::string copy = MergingFileName(path);
    // A copy left by an interrupted merge comes first: its entries are older.
    if (GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ReadCopy(path, copy, readEntry, &result);
        if (GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES)
            return result;
    }
    if (!MoveFileExA(path, copy.c_str(), 0)) {
        const DWORD error = GetLastError();
        result.busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
        return result;
    }
    ReadCopy(path, copy, readEntry, &result);
    return result;
}
