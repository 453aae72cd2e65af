// Helpers of the peer tests: a little-endian byte builder that spells out
// expected wire bytes independently of the code under test, and a hidden
// window that collects what is posted to it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

class Bytes {
public:
    Bytes& u8(uint32_t v)
    {
        m_b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // A string as the wire has it: length with the NUL, bytes, NUL.
    Bytes& str(const std::string& s)
    {
        u16(uint32_t(s.size() + 1));
        m_b.insert(m_b.end(), s.begin(), s.end());
        return u8(0);
    }
    Bytes& absent() { return u16(0); }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        m_b.insert(m_b.end(), b.begin(), b.end());
        return *this;
    }
    const std::vector<uint8_t>& get() const { return m_b; }
    operator const std::vector<uint8_t>&() const { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window on the calling thread; Drain returns what arrived.
class CollectorWindow {
public:
    CollectorWindow();
    ~CollectorWindow();
    HWND Handle() const { return m_hwnd; }
    std::vector<PostedMessage> Drain();

private:
    HWND m_hwnd = nullptr;
    std::vector<PostedMessage> m_received;
};

// Files for the tests: whole-file write and read, and removal of a tree.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void RemoveTree(const std::string& path);
// A fresh, empty directory for one test under the program's working
// directory (never the shared temporary folder, which other tests watch).
std::string ScratchDir(const char* name);
