// Registry access for settings: a reader over one open key and four
// one-call helpers. Every failure returns 0 and leaves the out value alone.
#pragma once
#include "StringUtil.h" // ReplaceString, for the callers filling settings
#include <windows.h>

class BCRegReader {
public:
    BCRegReader() = default;
    ~BCRegReader() { Close(); }
    BCRegReader(const BCRegReader&) = delete;
    BCRegReader& operator=(const BCRegReader&) = delete;

    int Open(HKEY root, const char* path);
    void Close();
    // Only REG_SZ/REG_EXPAND_SZ "Yes" (1) or "No" (0), exact case.
    int QueryBool(const char* name, int* flag);
    int QueryDword(const char* name, DWORD* number);
    // At most size - 1 characters, NUL-terminated; longer values fail.
    int QueryString(const char* name, char* buffer, int size);

    HKEY GetKey() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The key is path and subkey joined as they are (path ends in a backslash).
int SetRegistryDword(HKEY root, const char* path, const char* subkey, const char* name, DWORD number);
int SetRegistryString(HKEY root, const char* path, const char* subkey, const char* name, const char* text);
int GetRegistryDword(HKEY root, const char* path, const char* subkey, const char* name, DWORD* number);
int GetRegistryString(HKEY root, const char* path, const char* subkey, const char* name, char* buffer, int size);

// Reads a string value of an open key into a buffer of size bytes.
int ReadRegistryString(HKEY key, const char* name, char* buffer, int size);
