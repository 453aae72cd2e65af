// The frames of a file transfer connection: the introduction and its
// reply, one header, answer and data run per entry, skip and speed frames.
// Each frame's first byte is its type; the socket adds the 16-bit length.
#pragma once
#include "ZCStream.h"
#include <cstdint>
#include <string>

constexpr uint8_t B_FT_INIT = 0;
constexpr uint8_t B_FT_INIT_REPLY = 1;
constexpr uint8_t B_FT_FILE_HEADER = 2;
constexpr uint8_t B_FT_HEADER_REPLY = 3;
constexpr uint8_t B_FT_SKIP = 4;
constexpr uint8_t B_FT_SPEED = 5;
constexpr uint8_t B_FT_DATA = 6;

// Answers to "the file exists"; 0: the question was closed from outside.
constexpr int B_FT_ABORT = 1;
constexpr int B_FT_REPLACE = 2;
constexpr int B_FT_REPLACE_ALL = 3;
constexpr int B_FT_RESUME = 4;
constexpr int B_FT_RESUME_ALL = 5;
constexpr int B_FT_SKIP_FILE = 6;
constexpr int B_FT_SKIP_ALL = 7;
constexpr int B_FT_SAVE_AS = 8;

constexpr int BC_FT_DATA_BLOCK = 2048;

// One received frame taken apart; data points into the frame.
struct BCTransferFrame {
    uint8_t type = 0xFF;
    uint32_t entryCount = 0;
    uint32_t totalBytes = 0;
    uint32_t speed = 0;
    std::string nickname;
    uint8_t isDirectory = 0;
    std::string name;
    std::string subDirectory;
    uint32_t size = 0;
    uint32_t time = 0;
    uint32_t offset = 0;
    uint32_t skip = 0;
    uint32_t fileNumber = 0;
    const uint8_t* data = nullptr;
    int dataLength = 0;
};

void WriteInitFrame(ZCStream& out, uint32_t entryCount, uint32_t totalBytes, uint32_t speed, const char* nickname);
void WriteInitReplyFrame(ZCStream& out, uint32_t speed, const char* nickname);
void WriteFileHeaderFrame(ZCStream& out, bool isDirectory, const char* name, const char* subDirectory, uint32_t size,
                          uint32_t time, uint32_t speed);
void WriteHeaderReplyFrame(ZCStream& out, uint32_t offset, uint32_t skip, uint32_t speed);
void WriteSkipFrame(ZCStream& out, uint32_t fileNumber);
void WriteSpeedFrame(ZCStream& out, uint32_t speed);
void WriteDataFrame(ZCStream& out, const void* data, int length);
// False for an empty frame, a known type whose fields run past the frame,
// or data longer than a block. Unknown types read as themselves.
bool ReadTransferFrame(const uint8_t* frame, int length, BCTransferFrame& out);
