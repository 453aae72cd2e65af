// Choosing, reclaiming and giving back page file names.
#include "PageFileNames.h"
#include "ServerClock.h"
#include <cstdio>

namespace {

HANDLE CreateNew(const char* path)
{
    // Never over a file that exists: that name may still be on its way out.
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool BCPageFileNames::Create(const char* webRoot, BCPageFile* file)
{
    const uint32_t now = ServerNow();
    for (int i = 0; i < BC_PAGE_FILE_NAMES; ++i) {
        if (m_writing[i])
            continue;
        char name[16], path[260];
        snprintf(name, sizeof name, "%s%02d.html", "_tmp_", i);
        if (snprintf(path, sizeof path, "%s\\%s", webRoot, name) >= int(sizeof path))
            return false;
        HANDLE handle = CreateNew(path);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
            const bool held = m_everHandedOver[i] && now - m_handedOver[i] < BC_PAGE_FILE_HOLD_SECONDS;
            // A file the web thread is sending is open there and cannot go.
            if (held || !DeleteFileA(path))
                continue;
            handle = CreateNew(path);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false; // no web root, no room: no other name does better
        }
        m_writing[i] = true;
        file->handle = handle;
        file->number = i;
        snprintf(file->name, sizeof file->name, "%s", name);
        snprintf(file->path, sizeof file->path, "%s", path);
        return true;
    }
    return false;
}

void BCPageFileNames::HandOver(int number)
{
    if (number < 0 || number >= BC_PAGE_FILE_NAMES)
        return;
    m_writing[number] = false;
    m_handedOver[number] = ServerNow();
    m_everHandedOver[number] = true;
}

void BCPageFileNames::Release(int number)
{
    if (number >= 0 && number < BC_PAGE_FILE_NAMES)
        m_writing[number] = false;
}
