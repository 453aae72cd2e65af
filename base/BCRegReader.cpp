// Registry reader and helpers over the Win32 registry (ANSI).
#include "BCRegReader.h"
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads and writes single registry values, returning 1 or 0. The reader keeps one key open for
// several queries, while the helpers join path and subkey, open the key, make one access and close
// it again. Text is read through ReadRegistryString, which checks type and termination because the
// registry enforces neither. The path limit leaves out the NUL: 259 characters pass, 260 fail.
constexpr int kMaxKeyPath = 259;

int JoinPath(char (&out)[kMaxKeyPath + 1], const char* path, const char* subkey)
{
    // snprintf returns the full length even when it cuts the text, so an overlong path is refused
    // instead of naming a different, shorter key.
    int n = snprintf(out, sizeof out, "%s%s", path ? path : "", subkey ? subkey : "");
    return n >= 0 && n <= kMaxKeyPath;
}

} // namespace

int ReadRegistryString(HKEY key, const char* name, char* buffer, int size)
{
    if (!key || !buffer || size < 1)
        return 0;
    // Reading into a scratch buffer keeps the caller's buffer unchanged on failure. With size 4,
    // "Yes" and its NUL are 4 bytes and leave length 3, which fits; four letters stored without a
    // NUL leave length 4 and fail below.
    std::vector<char> data(size_t(size) + 1);
    DWORD type = 0, bytes = DWORD(size);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS)
        return 0;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return 0;
    size_t length = bytes;
    if (length > 0 && data[length - 1] == '\0')
        --length;
    length = strnlen(data.data(), length); // an embedded NUL ends the text
    if (length > size_t(size) - 1)
        return 0;
    memcpy(buffer, data.data(), length);
    buffer[length] = '\0';
    return 1;
}

int BCRegReader::Open(HKEY root, const char* path)
{
    // The old key is closed even if the new one cannot be opened; queries then return 0 until an
    // Open succeeds.
    Close();
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    m_key = key;
    return 1;
}

void BCRegReader::Close()
{
    if (m_key) {
        RegCloseKey(m_key);
        m_key = nullptr;
    }
}

int BCRegReader::QueryBool(const char* name, int* flag)
{
    char text[10];
    // Text over 9 characters does not fit and fails here, as does a missing value.
    if (!ReadRegistryString(m_key, name, text, sizeof text))
        return 0;
    if (strcmp(text, "Yes") == 0)
        *flag = 1;
    else if (strcmp(text, "No") == 0)
        *flag = 0;
    else
        return 0;
    return 1;
}

int BCRegReader::QueryDword(const char* name, DWORD* number)
{
    if (!m_key)
        return 0;
    DWORD type = 0, value = 0, bytes = sizeof value;
    // The value goes into a local first, so *number changes only when type and size are both
    // right.
    if (RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS
        || type != REG_DWORD || bytes != sizeof value)
        return 0;
    *number = value;
    return 1;
}

int BCRegReader::QueryString(const char* name, char* buffer, int size)
{
    return ReadRegistryString(m_key, name, buffer, size);
}

static int SetRegistryValue(HKEY root, const char* path, const char* subkey, const char* name, DWORD type,
                            const BYTE* data, DWORD bytes)
{
    char full[kMaxKeyPath + 1];
    if (!JoinPath(full, path, subkey))
        return 0;
    HKEY key;
    // Creates the key if it is missing and opens it otherwise, so writing needs no earlier setup.
    if (RegCreateKeyExA(root, full, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, name, 0, type, data, bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int SetRegistryDword(HKEY root, const char* path, const char* subkey, const char* name, DWORD number)
{
    return SetRegistryValue(root, path, subkey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

int SetRegistryString(HKEY root, const char* path, const char* subkey, const char* name, const char* text)
{
    if (!text)
        return 0;
    // The stored size of a REG_SZ value includes the NUL: "Yes" is written as 4 bytes.
    return SetRegistryValue(root, path, subkey, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            DWORD(strlen(text) + 1));
}

int GetRegistryDword(HKEY root, const char* path, const char* subkey, const char* name, DWORD* number)
{
    char full[kMaxKeyPath + 1];
    if (!JoinPath(full, path, subkey))
        return 0;
    BCRegReader reader;
    // A failed Open skips the query, and the reader's destructor closes the key on either path.
    return reader.Open(root, full) && reader.QueryDword(name, number);
}

int GetRegistryString(HKEY root, const char* path, const char* subkey, const char* name, char* buffer, int size)
{
    char full[kMaxKeyPath + 1];
    if (!JoinPath(full, path, subkey))
        return 0;
    BCRegReader reader;
    return reader.Open(root, full) && reader.QueryString(name, buffer, size);
}
