// Small fixtures for the record file tests: a scratch folder, a record that
// serialises like the client's (format 122), raw file access and a second
// process of the same test program.
#pragma once
#include "ZCStream.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

// Gives record tests a scratch folder on disk, a record to store, raw file reading and writing,
// and a way to run a test in a second process. A ScratchDir owns its folder: the constructor
// empties and recreates it, operator/ builds paths inside it, and the destructor deletes it. A
// value for the child process travels in an environment variable that RunTestInChild sets and
// ChildValue reads on the other side.
class ScratchDir {
public:
    explicit ScratchDir(const char* tag)
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // The process number keeps a child that uses the same tag out of its parent's folder.
        m_path = std::string(dir) + "kiv_" + tag + "_" + std::to_string(GetCurrentProcessId());
        Remove();
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~ScratchDir() { Remove(); }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    void Remove()
    {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((m_path + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string name = m_path + "\\" + found.cFileName;
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(name.c_str());
            } while (FindNextFileA(h, &found));
            // An open search handle would keep the folder from being removed below.
            FindClose(h);
        }
        RemoveDirectoryA(m_path.c_str());
    }
    std::string m_path;
};

// A record with a version word and one text, as the client's records are.
struct TestRecord {
    explicit TestRecord(std::string t = std::string()) : text(std::move(t)) {}
    void Serialize(ZCStream& stream, uint32_t mode)
    {
        if (mode == ZC_MODE_WRIT) {
            stream.WriteShort(122);
            stream.WriteString(text.c_str());
            return;
        }
        // Reads in the order of writing: the version word first, then the text.
        version = uint16_t(stream.ReadShort());
        char* read = stream.ReadNewString();
        text = read ? read : "";
        delete[] read;
    }
    std::string text;
    uint16_t version = 0;
};

inline std::string ReadBytes(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::string Unhex(const char* hex)
{
    std::string out;
    // Takes two digits at a time: "4a4B" gives "JK". An odd last digit is dropped.
    for (; hex[0] && hex[1]; hex += 2)
        out += char(std::stoi(std::string(hex, 2), nullptr, 16));
    return out;
}

// Runs one disabled test of this program in a new process with a variable
// set for it; true when that process passed.
inline bool RunTestInChild(const char* test, const char* variable, const std::string& value)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
    // The child inherits this process's environment, so the variable is set before the start and
    // removed right after it.
    SetEnvironmentVariableA(variable, value.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(variable, nullptr);
    if (!started)
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    // Stays 1, a failure, if the exit code can't be read. A child still running after 60 seconds
    // reports STILL_ACTIVE (259), which also counts as failed.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code == 0;
}

inline std::string ChildValue(const char* variable)
{
    // Zeroed, so that an unset variable gives an empty string.
    char value[MAX_PATH] = {};
    GetEnvironmentVariableA(variable, value, sizeof value);
    return value;
}
