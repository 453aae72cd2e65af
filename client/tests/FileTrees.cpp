// Writing a directory tree, and reading one back to compare.
#include "FileTrees.h"
#include "TalvoSides.h"
#include <windows.h>
#include <fstream>

// Turns a map of relative paths into folders and files on disk, and a directory back into such a
// map, so that two trees can be compared entry by entry. The trailing back slash alone tells a
// folder from an empty file, both on writing and on reading. Writing stops at the first failure
// and leaves in place what it has made so far.
bool WriteTree(const std::string& top, const FileTree& tree)
{
    if (!CreateDirectoryA(top.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // The map's order puts a folder before what is in it.
    for (const auto& [path, bytes] : tree) {
        const std::string full = top + "\\" + path;
        if (!path.empty() && path.back() == '\\') {
            // Unlike the top folder, a folder that already exists counts as a failure here.
            if (!CreateDirectoryA(full.c_str(), nullptr))
                return false;
            continue;
        }
        std::ofstream out(full, std::ios::binary);
        out << bytes;
        out.close();
        // Tested after the close, so that a failed open, write or final flush all show here.
        if (!out)
            return false;
    }
    return true;
}

namespace {

void ReadBelow(const std::string& top, const std::string& relative, FileTree& tree)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((top + "\\" + relative + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The lookup alone makes the entry, with no bytes, so an empty folder is kept too.
            tree[path + "\\"];
            ReadBelow(top, path + "\\", tree);
        } else {
            tree[path] = ReadBytes(top + "\\" + path);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace

FileTree ReadTree(const std::string& top)
{
    FileTree tree;
    ReadBelow(top, "", tree);
    return tree;
}

std::string TreeDifference(const FileTree& expected, const FileTree& found)
{
    for (const auto& [path, bytes] : expected) {
        auto other = found.find(path);
        if (other == found.end())
            return "missing " + path;
        // The message gives the sizes as found of expected; they are equal when only the content
        // differs.
        if (other->second != bytes)
            return "bytes of " + path + " (" + std::to_string(other->second.size()) + " of "
                   + std::to_string(bytes.size()) + ")";
    }
    for (const auto& entry : found)
        if (!expected.count(entry.first))
            return "extra " + entry.first;
    return "";
}
