// Registry access for every client setting.
#include "Registry.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads and writes the client's settings through BCRegKey, which holds one open key and closes it
// when it is destroyed. The one-shot functions join a two-part path, open or create the key,
// handle one value and let the destructor close it. Keys are opened either for querying or for
// setting, so one object cannot do both without being reopened. Owner settings depend on
// g_ownerKey, which SetOwnerKey must fill before a path is built from it.
char g_ownerKey[256] = "";

namespace {

// WriteRect and ReadRect list their sides in this same order: left, right, top, bottom.
const char* const kRectParts[] = {"-Left", "-Right", "-Top", "-Bottom"};

// The parts are joined as they stand, so base must bring its own trailing backslash; a null part
// counts as empty.
std::string Join(const char* base, const char* sub) { return std::string(base ? base : "") + (sub ? sub : ""); }

// The text of a REG_SZ or REG_EXPAND_SZ value without its terminating NULs;
// false for another type or one longer than limit bytes.
bool QueryText(HKEY key, const char* name, DWORD limit, std::string& text)
{
    DWORD type = 0, size = 0;
    // The first query fetches only type and size, so that the buffer can be made to fit.
    if (!key || RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::vector<char> data(size_t(size) + 1, '\0');
    // If the value grew since the first query, this call fails rather than returning part of it.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    // Values may be stored with or without a NUL, so "Yes" reads the same from 3 bytes as from 4.
    while (size && data[size - 1] == '\0')
        --size;
    // Checked after the NULs are gone, so they do not count against the limit.
    if (size > limit)
        return false;
    text.assign(data.data(), size);
    return true;
}

bool QueryDword(HKEY key, const char* name, DWORD* out)
{
    // Reads into a local, so that *out changes only when type and size are both right.
    DWORD type = 0, value = 0, size = sizeof value;
    if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value)
        return false;
    *out = value;
    return true;
}

bool CopyOut(const std::string& text, char* buffer, int size)
{
    // Text is never cut short: a buffer of 10 takes up to 9 characters, and a longer text fails.
    if (!buffer || size <= 0 || text.size() > size_t(size - 1))
        return false;
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

LONG SetText(HKEY key, const char* name, const char* text)
{
    text = text ? text : "";
    // The length leaves out the terminating NUL; QueryText copes with that when reading back.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text)));
}

} // namespace

// For number 42 the key ends in "Owners\42\".
void SetOwnerKey(uint32_t uin) { snprintf(g_ownerKey, sizeof g_ownerKey, "%sOwners\\%u\\", CLIENT_REGISTRY_KEY, uin); }

// Takes ownership of the key on success; on failure m_key stays null, so later reads and writes
// return 0.
int BCRegKey::Attach(LONG result, HKEY key)
{
    if (result != ERROR_SUCCESS)
        return 0;
    m_key = key;
    return 1;
}

int BCRegKey::Open(HKEY root, const char* base, const char* sub) { return OpenKey(root, Join(base, sub).c_str()); }

int BCRegKey::OpenKey(HKEY root, const char* path)
{
    // Releases the key held before, so one object can be opened again and again.
    Close();
    HKEY key = nullptr;
    // Query access only: writing through a key opened here fails.
    LONG result = RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key);
    return Attach(result, key);
}

int BCRegKey::Create(HKEY root, const char* base, const char* sub) { return CreateKey(root, Join(base, sub).c_str()); }

int BCRegKey::CreateKey(HKEY root, const char* path)
{
    Close();
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    return Attach(result, key);
}

void BCRegKey::Close()
{
    if (m_key) {
        RegCloseKey(m_key);
        // Cleared so that a second Close, or the destructor after it, does nothing.
        m_key = nullptr;
    }
}

int BCRegKey::WriteYesNo(const char* name, int flag)
{
    return m_key && SetText(m_key, name, flag ? "Yes" : "No") == ERROR_SUCCESS;
}

int BCRegKey::WriteDword(const char* name, DWORD value)
{
    return m_key
           && RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value)
                  == ERROR_SUCCESS;
}

int BCRegKey::WriteString(const char* name, const char* text)
{
    return m_key && SetText(m_key, name, text) == ERROR_SUCCESS;
}

int BCRegKey::WriteBinary(const char* name, const void* data, DWORD length)
{
    return m_key && RegSetValueExA(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), length) == ERROR_SUCCESS;
}

// Sides written before a failure stay in the registry.
int BCRegKey::WriteRect(const char* name, const RECT& rect)
{
    const LONG values[] = {rect.left, rect.right, rect.top, rect.bottom};
    // Each side is a value of its own, such as name + "-Left". A negative side is stored as its
    // DWORD bits, -5 as 0xFFFFFFFB, and ReadRect casts it back.
    for (int i = 0; i < 4; ++i)
        if (!WriteDword((std::string(name) + kRectParts[i]).c_str(), DWORD(values[i])))
            return 0;
    return 1;
}

int BCRegKey::ReadYesNo(const char* name, int* out)
{
    std::string text;
    // The comparison is case-sensitive, so "yes" or "1" fails instead of counting as a flag.
    if (!QueryText(m_key, name, 10, text) || (text != "Yes" && text != "No"))
        return 0;
    *out = text == "Yes";
    return 1;
}

int BCRegKey::ReadDword(const char* name, DWORD* out) { return ReadRegDwordValue(m_key, name, out); }

int BCRegKey::ReadString(const char* name, char* buffer, int size)
{
    return ReadRegStringValue(m_key, name, buffer, size);
}

// *length comes in as the buffer's capacity and becomes the stored size only on success. A value
// too large for the buffer fails.
int BCRegKey::ReadBinary(const char* name, void* buffer, DWORD* length)
{
    DWORD type = 0, size = *length;
    if (!m_key || RegQueryValueExA(m_key, name, nullptr, &type, static_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS
        || type != REG_BINARY)
        return 0;
    *length = size;
    return 1;
}

int BCRegKey::ReadRect(const char* name, RECT* out)
{
    LONG* fields[] = {&out->left, &out->right, &out->top, &out->bottom};
    for (int i = 0; i < 4; ++i) {
        DWORD value;
        if (!ReadDword((std::string(name) + kRectParts[i]).c_str(), &value))
            return 0;
        *fields[i] = LONG(value);
    }
    return 1;
}

int WriteRegDword(HKEY root, const char* base, const char* sub, const char* name, DWORD value)
{
    BCRegKey key;
    // When the key cannot be created, && skips the write and the result is 0.
    return key.Create(root, base, sub) && key.WriteDword(name, value);
}

int WriteRegYesNo(HKEY root, const char* base, const char* sub, const char* name, int flag)
{
    BCRegKey key;
    return key.Create(root, base, sub) && key.WriteYesNo(name, flag);
}

int WriteRegString(HKEY root, const char* base, const char* sub, const char* name, const char* text)
{
    BCRegKey key;
    return key.Create(root, base, sub) && key.WriteString(name, text);
}

int WriteRegBinary(HKEY root, const char* base, const char* sub, const char* name, const void* data, DWORD length)
{
    BCRegKey key;
    return key.Create(root, base, sub) && key.WriteBinary(name, data, length);
}

int WriteRegRect(HKEY root, const char* base, const char* sub, const char* name, int left, int top, int right,
                 int bottom)
{
    BCRegKey key;
    // RECT takes left, top, right, bottom, which is not the order WriteRect stores them in.
    return key.Create(root, base, sub) && key.WriteRect(name, RECT{left, top, right, bottom});
}

int ReadRegDword(HKEY root, const char* base, const char* sub, const char* name, DWORD* out)
{
    BCRegKey key;
    // Open never creates a key, so reading a missing setting leaves the registry as it was.
    return key.Open(root, base, sub) && key.ReadDword(name, out);
}

int ReadRegYesNo(HKEY root, const char* base, const char* sub, const char* name, int* out)
{
    BCRegKey key;
    return key.Open(root, base, sub) && key.ReadYesNo(name, out);
}

int ReadRegString(HKEY root, const char* base, const char* sub, const char* name, char* buffer, int size)
{
    BCRegKey key;
    return key.Open(root, base, sub) && key.ReadString(name, buffer, size);
}

int ReadRegRect(HKEY root, const char* base, const char* sub, const char* name, RECT* out)
{
    BCRegKey key;
    return key.Open(root, base, sub) && key.ReadRect(name, out);
}

int ReadRegBinary(HKEY root, const char* base, const char* sub, const char* name, void* buffer, DWORD* length)
{
    BCRegKey key;
    return key.Open(root, base, sub) && key.ReadBinary(name, buffer, length);
}

// Calls itself for each subkey before deleting the key, because RegDeleteKeyA refuses a key that
// still has subkeys. A failure part way leaves the subkeys deleted so far gone.
LONG DeleteRegTree(HKEY root, const char* path)
{
    // An empty path would open root itself, and the loop would then delete what lies under it.
    if (!path || !*path)
        return ERROR_BADKEY; // 1010
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(root, path, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
    if (result != ERROR_SUCCESS)
        return result;
    for (;;) {
        // Key names have at most 255 characters, so the NUL fits too.
        char name[256];
        DWORD length = sizeof name;
        // Index 0 each time: deleting a subkey moves the next one up, and a rising index would
        // skip some.
        result = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) {
            RegCloseKey(key);
            return RegDeleteKeyA(root, path);
        }
        // Must stop on failure, or index 0 would return the same undeletable subkey forever.
        if (result != ERROR_SUCCESS || (result = DeleteRegTree(key, name)) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    return result;
}

int ReadRegDwordValue(HKEY key, const char* name, DWORD* out) { return QueryDword(key, name, out); }

int ReadRegStringValue(HKEY key, const char* name, char* buffer, int size)
{
    std::string text;
    // Testing size first keeps size - 1 from turning into a huge DWORD limit.
    return size > 0 && QueryText(key, name, DWORD(size - 1), text) && CopyOut(text, buffer, size);
}

LONG WriteRegStringValue(HKEY key, const char* name, const char* text) { return SetText(key, name, text); }

int ReadRegValueUnder(HKEY root, const char* path, const char* name, char* buffer, int size)
{
    BCRegKey key;
    // Takes the whole path in one piece, unlike the functions that join base and sub.
    return key.OpenKey(root, path) && key.ReadString(name, buffer, size);
}

int ReadRegDwordUnder(HKEY root, const char* path, const char* name, DWORD* out)
{
    BCRegKey key;
    return key.OpenKey(root, path) && key.ReadDword(name, out);
}
