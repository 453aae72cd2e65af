// Temporary files for stream tests, removed when the fixture ends.
#pragma once
#include <windows.h>
#include <cstdio>
#include <string>

// Gives a test a path in the temporary directory and deletes the file there at both ends. The
// process id keeps parallel runs apart, but equal tags within one process share a file. Declare it
// before its streams, so that they close first.
class TempFile {
public:
    explicit TempFile(const char* tag)
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        m_path = std::string(dir) + "kiv_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".tmp";
        DeleteFileA(m_path.c_str());
    }
    ~TempFile() { DeleteFileA(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

    void Write(const std::string& bytes, const char* mode = "wb") const
    {
        FILE* f = fopen(m_path.c_str(), mode);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string Read() const
    {
        std::string out;
        FILE* f = fopen(m_path.c_str(), "rb");
        // A missing file reads as an empty string.
        if (!f)
            return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
        return out;
    }

private:
    std::string m_path;
};
