// The client's registry layer: a key object and one-shot functions that
// open a key by a two-part path, read or write one value and close it.
// Booleans are REG_SZ "Yes" or "No", texts REG_SZ without a terminating
// NUL, numbers REG_DWORD. A read that fails leaves the target unchanged;
// no failure is ever shown.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr const char* CLIENT_REGISTRY_KEY = "Software\\Orvelline\\Talvo\\";
constexpr const char* DEFAULT_PREFS = "DefaultPrefs";

// "Software\Orvelline\Talvo\Owners\<UIN>\", the base of every owner path.
extern char g_ownerKey[256];
void SetOwnerKey(uint32_t uin);

class BCRegKey {
public:
    BCRegKey() = default;
    ~BCRegKey() { Close(); }
    BCRegKey(const BCRegKey&) = delete;
    BCRegKey& operator=(const BCRegKey&) = delete;

    // Opens base + sub for querying values.
    int Open(HKEY root, const char* base, const char* sub);
    int OpenKey(HKEY root, const char* path);
    // Creates or opens base + sub for setting values.
    int Create(HKEY root, const char* base, const char* sub);
    int CreateKey(HKEY root, const char* path);
    void Close();

    int WriteYesNo(const char* name, int flag);
    int WriteDword(const char* name, DWORD value);
    int WriteString(const char* name, const char* text);
    int WriteBinary(const char* name, const void* data, DWORD length);
    // "-Left", "-Right", "-Top", "-Bottom", stopping at the first failure.
    int WriteRect(const char* name, const RECT& rect);
    // 1 for exactly "Yes", 0 for exactly "No"; anything else fails.
    int ReadYesNo(const char* name, int* out);
    int ReadDword(const char* name, DWORD* out);
    int ReadString(const char* name, char* buffer, int size);
    int ReadBinary(const char* name, void* buffer, DWORD* length);
    int ReadRect(const char* name, RECT* out);

    HKEY GetKey() const { return m_key; }

private:
    int Attach(LONG result, HKEY key);
    HKEY m_key = nullptr;
};

int WriteRegDword(HKEY root, const char* base, const char* sub, const char* name, DWORD value);
int WriteRegYesNo(HKEY root, const char* base, const char* sub, const char* name, int flag);
int WriteRegString(HKEY root, const char* base, const char* sub, const char* name, const char* text);
int WriteRegBinary(HKEY root, const char* base, const char* sub, const char* name, const void* data, DWORD length);
int WriteRegRect(HKEY root, const char* base, const char* sub, const char* name, int left, int top, int right,
                 int bottom);
int ReadRegDword(HKEY root, const char* base, const char* sub, const char* name, DWORD* out);
int ReadRegYesNo(HKEY root, const char* base, const char* sub, const char* name, int* out);
int ReadRegString(HKEY root, const char* base, const char* sub, const char* name, char* buffer, int size);
int ReadRegRect(HKEY root, const char* base, const char* sub, const char* name, RECT* out);
int ReadRegBinary(HKEY root, const char* base, const char* sub, const char* name, void* buffer, DWORD* length);

// Deletes the key and all its subkeys: 0, a system error code, or 1010
// for a null or empty path.
LONG DeleteRegTree(HKEY root, const char* path);

// On an open key.
int ReadRegDwordValue(HKEY key, const char* name, DWORD* out);
int ReadRegStringValue(HKEY key, const char* name, char* buffer, int size);
// 0 on success, else the system error code.
LONG WriteRegStringValue(HKEY key, const char* name, const char* text);
// Under a path; a null name reads the key's default value.
int ReadRegValueUnder(HKEY root, const char* path, const char* name, char* buffer, int size);
int ReadRegDwordUnder(HKEY root, const char* path, const char* name, DWORD* out);
