// The files by which a test program and the Python chat members that run
// it meet: names under the folder KIV_CHAT_DIR gives, each written whole
// and then marked ready by a second, empty file.
#pragma once
#include "ChatRig.h"
#include "PeerTestSupport.h"
#include <cstdlib>
#include <string>

inline std::string ChatFile(const char* name) { return std::string(getenv("KIV_CHAT_DIR")) + "\\" + name; }

inline bool ChatFileExists(const char* name)
{
    return GetFileAttributesA(ChatFile(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits (pumping the thread's messages) for a file the Python side writes
// and answers its text.
inline std::string AwaitChatFile(const char* name, int steps = 4000)
{
    const std::string ready = std::string(name) + ".ok";
    PumpChatUntil([&] { return ChatFileExists(ready.c_str()); }, steps);
    return ReadFileBytes(ChatFile(name));
}

inline void PublishChatFile(const char* name, const std::string& text)
{
    WriteFileBytes(ChatFile(name), text);
    WriteFileBytes(ChatFile(name) + ".ok", "");
}
