// Bounded reading and writing of the drag formats.
#include "DragFormats.h"

#include <shellapi.h>
#include <shlobj.h>
#include <cstring>

// Turns drag data into plain values and builds the blocks for the other direction. The readers
// that take a COleDataObject fetch a handle, copy out what they need and free the handle
// themselves. ReadUserBlock only looks into a handle that stays its caller's. The makers return a
// movable block that the caller has to free or hand on.
UINT GetUserDragFormat()
{
    // Windows gives the same id for the same name to other programs too, so two processes can
    // exchange the block. The static registers it once.
    static UINT format = ::RegisterClipboardFormatA("Orvelline Kiv User");
    return format;
}

HGLOBAL MakeUserBlock(uint32_t uin, int32_t state, const char* name)
{
    size_t length = name ? strnlen(name, USER_NAME_LIMIT) : 0;
    // The name "Ann" takes 3 + 9 = 12 bytes: 4 for the UIN, 4 for the state, 3 letters and the
    // NUL. The zero fill supplies that NUL, as only the letters are copied.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 9);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(::GlobalLock(block));
    memcpy(bytes, &uin, 4);
    memcpy(bytes + 4, &state, 4);
    if (length)
        memcpy(bytes + 8, name, length);
    ::GlobalUnlock(block);
    return block;
}

bool ReadUserBlock(HGLOBAL block, BCDraggedUser& user)
{
    SIZE_T size = block ? ::GlobalSize(block) : 0;
    if (size < 9)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(::GlobalLock(block));
    if (!bytes)
        return false;
    // The search stays inside the block and within 256 bytes: a size of 20 leaves 12 bytes to
    // search, a size of 400 only 256.
    size_t room = size - 8 < USER_NAME_LIMIT + 1 ? size - 8 : USER_NAME_LIMIT + 1;
    const void* end = memchr(bytes + 8, 0, room);
    // user is written only when the NUL was found, so a failed read leaves it as it was.
    if (end) {
        memcpy(&user.uin, bytes, 4);
        memcpy(&user.state, bytes + 4, 4);
        user.name.assign(reinterpret_cast<const char*>(bytes + 8));
    }
    ::GlobalUnlock(block);
    return end != nullptr;
}

bool ReadUserData(COleDataObject* data, BCDraggedUser& user)
{
    HGLOBAL block = data ? data->GetGlobalData((CLIPFORMAT)GetUserDragFormat()) : nullptr;
    if (!block)
        return false;
    bool ok = ReadUserBlock(block, user);
    ::GlobalFree(block);
    return ok;
}

bool ReadBookmark(COleDataObject* data, int format, std::string& address)
{
    HGLOBAL block = data && format >= 0 ? data->GetGlobalData((CLIPFORMAT)format) : nullptr;
    if (!block)
        return false;
    SIZE_T size = ::GlobalSize(block);
    const char* text = static_cast<const char*>(::GlobalLock(block));
    if (text) {
        // The text needs no NUL of its own: the copy stops at a NUL, at the block's end or at 255
        // bytes, whichever comes first.
        size_t room = size < USER_NAME_LIMIT ? size : USER_NAME_LIMIT;
        address.assign(text, strnlen(text, room));
        ::GlobalUnlock(block);
    }
    ::GlobalFree(block);
    return text && !address.empty();
}

std::vector<std::string> ReadDroppedFiles(COleDataObject* data)
{
    std::vector<std::string> files;
    HGLOBAL block = data ? data->GetGlobalData(CF_HDROP) : nullptr;
    if (!block)
        return files;
    auto drop = static_cast<HDROP>(block);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        if (::DragQueryFileA(drop, i, path, sizeof path))
            files.emplace_back(path);
    }
    ::GlobalFree(block);
    return files;
}

HGLOBAL MakeDroppedFiles(const std::vector<std::string>& paths)
{
    // Each name ends with a NUL, the list with another.
    std::string names;
    for (const std::string& path : paths)
        names += path + '\0';
    // The paths "a" and "bc" give 6 bytes: a, NUL, b, c, NUL, NUL.
    names += '\0';
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    if (!block)
        return nullptr;
    auto* head = static_cast<DROPFILES*>(::GlobalLock(block));
    if (!head) {
        ::GlobalFree(block);
        return nullptr;
    }
    // pFiles is the offset from the block's start to the names. The zero fill leaves fWide at 0,
    // which marks them as narrow.
    head->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(head) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(block);
    return block;
}

bool IsSingleUrlFile(const std::vector<std::string>& files)
{
    if (files.size() != 1)
        return false;
    const std::string& path = files[0];
    // The length test keeps the pointer inside the string and wants a name before the ending:
    // "a.URL" passes, ".url" alone does not.
    return path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".url") == 0;
}
