// Checking the paths a sender names against the receiver's target.
#include "BCTransferPath.h"
#include <windows.h>
#include <cstring>

// Builds the path a received file is written to out of text the sender supplies, in two stages.
// The sub-directory and the name are split at their separators and each piece is tested alone;
// then Windows resolves the joined path, and the result is compared with the resolved target.
bool IsSafePathComponent(const std::string& c)
{
    if (c.empty() || c == "." || c == "..")
        return false;
    for (unsigned char ch : c)
        if (ch < 32 || strchr("\\/:*?\"<>|", ch))
            return false;
    if (c.back() == '.' || c.back() == ' ')
        return false;
    // Device names count with an extension too, so only the part before the first dot is compared:
    // "nul .txt" gives "nul ", then "nul", then "NUL", and is refused.
    std::string stem = c.substr(0, c.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& ch : stem)
        ch = char(toupper((unsigned char)ch));
    static const char* devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* d : devices)
        if (stem == d)
            return false;
    // Exactly four characters: COM0 to COM9 and LPT0 to LPT9 are refused, while COM10 passes.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0'
        && stem[3] <= '9')
        return false;
    return true;
}

static bool AppendComponents(const char* text, bool allowEmpty, std::string& path)
{
    std::string s = text ? text : "";
    if (s.empty())
        return allowEmpty;
    size_t start = 0;
    // The <= lets a separator at the very end yield one more, empty component, which is refused:
    // "a\" gives "a" and then "".
    while (start <= s.size()) {
        size_t end = s.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = s.size();
        std::string c = s.substr(start, end - start);
        if (!IsSafePathComponent(c))
            return false;
        path += "\\" + c;
        start = end + 1;
    }
    return true;
}

bool MakeSafeTargetPath(const char* target, const char* subDirectory, const char* name, std::string& out)
{
    if (!target || !*target)
        return false;
    std::string base = target;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    if (base.empty())
        return false;
    std::string path = base;
    if (!AppendComponents(subDirectory, true, path) || !AppendComponents(name, false, path))
        return false;

    char full[MAX_PATH + 1], root[MAX_PATH + 1];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    // The added separator stays on the resolved root, so a target C:\in does not match C:\inbox\x
    // as its prefix.
    DWORD r = GetFullPathNameA((base + "\\").c_str(), sizeof(root), root, nullptr);
    // On success the call returns the length without the terminator, and for a short buffer the
    // size it needs, so one comparison covers both; the longest path accepted has 255 characters.
    if (n == 0 || n >= 256 || r == 0 || r >= sizeof(root))
        return false;
    size_t rootLength = strlen(root);
    if (_strnicmp(full, root, rootLength) != 0 || strlen(full) <= rootLength)
        return false;
    out = full;
    return true;
}
