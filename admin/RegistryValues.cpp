// Value writers shared by the two settings records and the IP rules.
#include "RegistryValues.h"
#include <cstring>

// Stores settings as named values under a key that CreateWriteKey opened. The length of a text
// includes its NUL, so "Yes" takes 4 bytes.
void WriteRegText(HKEY key, const char* name, const char* text)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
}

void WriteRegNumber(HKEY key, const char* name, DWORD number)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void WriteRegSwitch(HKEY key, const char* name, bool on) { WriteRegText(key, name, on ? "Yes" : "No"); }

HKEY CreateWriteKey(const char* path)
{
    HKEY key = nullptr;
    // An existing key is opened with its values intact. The key is returned open, so closing it
    // falls to the caller.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                        nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return key;
}
