// File steps of the record files that must never leave a half-written file
// in place: a new file is written beside the old one and then moved over it.
#pragma once
#include <cstdint>
#include <string>

class ZCMemoryStream;

// The file's size in bytes, or -1 when it does not exist.
long long RecordFileSize(const std::string& path);
// Reads the whole file into the stream from position 0 (capacity = size).
bool ReadRecordFile(const std::string& path, ZCMemoryStream& target);
// Writes the bytes as "<path>.tmp" and moves that over the path.
bool ReplaceRecordFile(const std::string& path, const void* bytes, int length);
// Writes the bytes as a new file of that name (no replacing).
bool WriteNewRecordFile(const std::string& path, const void* bytes, int length);
bool MoveRecordFileOver(const std::string& from, const std::string& to);
void RemoveRecordFile(const std::string& path);
