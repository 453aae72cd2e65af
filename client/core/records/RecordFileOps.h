// File steps of the record files that must never leave a half-written file
// in place: a new file is written beside the old one and then moved over it.
#pragma once
#include <cstdint>
#include <string>

class ZCMemoryStream;

// The file's size in bytes, or -1 when it does not exist.
long long GetRecordFileSize(const std::string& path);
// Reads the whole file into the stream from position 0 (capacity = size).
bool ReadWholeFile(const std::string& path, ZCMemoryStream& target);
// Writes the bytes as "<path>.tmp" and moves that over the path.
bool ReplaceFileContents(const std::string& path, const void* bytes, int length);
// Writes the bytes as a new file of that name (no replacing).
bool WriteNewFile(const std::string& path, const void* bytes, int length);
bool MoveOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
