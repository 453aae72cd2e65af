// The drag formats the client reads and writes: the user block of
// "Orvelline Kiv User", the address of "Netscape Bookmark" and dropped files.
// Data comes from any program, so every read is bounded by its block.
#pragma once
#include "Framework.h"
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t USER_NAME_LIMIT = 255;

struct BCDraggedUser {
    uint32_t uin = 0;
    int32_t state = 0;
    std::string name;
};

// The registered clipboard format "Orvelline Kiv User".
UINT GetUserDragFormat();
// UIN, state and the name with its NUL: name length + 9 bytes, zero-filled.
HGLOBAL MakeUserBlock(uint32_t uin, int32_t state, const char* name);
// False unless the block holds at least 9 bytes and a NUL ends the name
// within its first 256 bytes.
bool ReadUserBlock(HGLOBAL block, BCDraggedUser& user);
bool ReadUserData(COleDataObject* data, BCDraggedUser& user);
// The address text, cut at its block's end and at 255 characters.
bool ReadBookmark(COleDataObject* data, int format, std::string& address);
// The dropped files' paths (MAX_PATH each).
std::vector<std::string> ReadDroppedFiles(COleDataObject* data);
// The paths as a CF_HDROP block (DROPFILES, narrow names); null when out of
// memory.
HGLOBAL MakeDroppedFiles(const std::vector<std::string>& paths);
// Exactly one file, an Internet shortcut (".url").
bool IsSingleUrlFile(const std::vector<std::string>& files);
