// The data of a registry value as stored. Wine ends every text value it
// stores with a NUL even when the writer gave none, so that one terminator
// is not part of the text here.
#pragma once
#include <windows.h>
#include <string>

inline std::string RawRegistryValue(const std::string& key, const char* name, DWORD* type = nullptr)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return "<missing>";
    char data[2048];
    DWORD size = sizeof data, t = 0;
    LONG result = RegQueryValueExA(h, name, nullptr, &t, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    if (result != ERROR_SUCCESS)
        return "<missing>";
    if (type)
        *type = t;
    if ((t == REG_SZ || t == REG_EXPAND_SZ) && size && data[size - 1] == '\0')
        --size;
    return std::string(data, size);
}
