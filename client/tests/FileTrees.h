// Directory trees as the whole-program tests write and compare them: every
// path below a top folder, relative to it, with the bytes of each file.
#pragma once
#include <map>
#include <string>

// Relative paths with back slashes; a directory's ends with one and has no
// bytes.
using FileTree = std::map<std::string, std::string>;

// Writes the tree below the top folder (made when missing); false when a
// folder or file could not be written.
bool WriteTree(const std::string& top, const FileTree& tree);
// Everything below the top folder, read back; empty when it is missing.
FileTree ReadTree(const std::string& top);
// The first difference of two trees ("missing x", "extra x", "bytes of x"),
// for a failure's message; empty when they are equal.
std::string TreeDifference(const FileTree& expected, const FileTree& found);
