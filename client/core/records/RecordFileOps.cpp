// Whole-file reads and safe replacement through a temporary file.
#include "RecordFileOps.h"
#include "ZCMemoryStream.h"
#include <windows.h>
#include <io.h>
#include <cstdio>

// A directory counts as missing.
long long RecordFileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ReadRecordFile(const std::string& path, ZCMemoryStream& target)
{
    long long size = RecordFileSize(path);
    // The size is cast to int below, so 2 GB or more is refused.
    if (size < 0 || size > 0x7FFFFFFF)
        return false;
    target.Close();
    // An empty file succeeds with the stream merely closed.
    if (size == 0)
        return true;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = false;
    try {
        // An exception here must not skip the fclose below.
        target.Reserve(int(size));
        ok = fread(target.GetBuffer(), 1, size_t(size), f) == size_t(size);
    } catch (...) {
        ok = false;
    }
    fclose(f);
    target.Seek(0);
    return ok;
}

bool WriteNewRecordFile(const std::string& path, const void* bytes, int length)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // fwrite returns 0 for a zero size, so an empty file is a case of its own.
    bool ok = length <= 0 || fwrite(bytes, size_t(length), 1, f) == 1;
    // Empties the C library's buffer first; FlushFileBuffers sees only what has reached the
    // system.
    ok = fflush(f) == 0 && ok;
    // On the disk before it is moved over the pair it replaces.
    ok = ok && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))));
    // The call stands before ok so that the file is closed even after a failure; it could not be
    // deleted while open.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        DeleteFileA(path.c_str());
    return ok;
}

bool MoveRecordFileOver(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool ReplaceRecordFile(const std::string& path, const void* bytes, int length)
{
    // Beside the target, so the move stays within one folder.
    std::string temp = path + ".tmp";
    if (!WriteNewRecordFile(temp, bytes, length))
        return false;
    if (MoveRecordFileOver(temp, path))
        return true;
    DeleteFileA(temp.c_str());
    return false;
}

void RemoveRecordFile(const std::string& path) { DeleteFileA(path.c_str()); }
