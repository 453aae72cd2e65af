// Small helpers of the service host's tests.
#pragma once
#include <string>

// A path of the build tree (Unix) as Wine's programs see it.
inline std::string WindowsPath(const char* unixPath)
{
    std::string path = "Z:" + std::string(unixPath);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }
