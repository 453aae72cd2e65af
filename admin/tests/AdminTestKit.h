// Helpers of Kestrim's tests: the service key emptied before and after a
// test, and its values written and read back directly.
#pragma once
#include "AdminPaths.h"
#include <windows.h>
#include <string>

class ScopedServiceKey {
public:
    ScopedServiceKey() { Remove(); }
    ~ScopedServiceKey() { Remove(); }
    static void Remove()
    {
        std::string path = std::string(BC_ADMIN_SERVICES_ROOT) + BC_ADMIN_SERVICE_NAME;
        // The service entry itself stays (a test may have installed it); only its settings go.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (path + "\\Parameters").c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (path + "\\Departments").c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (path + "\\Parameters").c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (path + "\\Departments").c_str());
    }
    static std::string Path(const char* subkey)
    {
        return subkey && *subkey ? std::string(GetServiceKeyPath()) + subkey : std::string(GetParametersKeyPath());
    }
    static void Text(const char* name, const char* value, const char* subkey = nullptr)
    {
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, Path(subkey).c_str(), name, REG_SZ, value, DWORD(strlen(value) + 1));
    }
    static void Number(const char* name, DWORD value, const char* subkey = nullptr)
    {
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, Path(subkey).c_str(), name, REG_DWORD, &value, sizeof value);
    }
    // The value as text ("#n" for a number), or "<missing>".
    static std::string Read(const char* name, const char* subkey = nullptr)
    {
        char buffer[1024];
        DWORD type = 0, size = sizeof buffer;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, Path(subkey).c_str(), name, RRF_RT_ANY, &type, buffer, &size)
            != ERROR_SUCCESS)
            return "<missing>";
        if (type == REG_DWORD)
            return "#" + std::to_string(*reinterpret_cast<DWORD*>(buffer));
        return std::string(buffer);
    }
    static bool KeyExists(const char* subkey)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Value names of a key, in enumeration order.
    static std::string ValueNames(const char* subkey)
    {
        std::string names;
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<no key>";
        for (DWORD i = 0;; ++i) {
            char name[300];
            DWORD length = sizeof name;
            if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names += (names.empty() ? "" : "|") + std::string(name);
        }
        RegCloseKey(key);
        return names;
    }
};
