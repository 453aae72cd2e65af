// Checking file names made from user texts.
#include "SafeFileName.h"
#include "TextHelpers.h"
#include <cstring>
#include <string>

namespace {

// Makes a file name from a user's text by stripping it first and judging the result, so a name
// that turns reserved through the stripping is refused as well.
bool IsDeviceName(const std::string& name)
{
    // The stem ends at the first dot and loses its trailing blanks, so "nul.tar.gz" and "CON .txt"
    // both count as devices.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"})
        if (!_stricmp(stem.c_str(), device))
            return true;
    if (stem.size() == 4 && (!_strnicmp(stem.c_str(), "COM", 3) || !_strnicmp(stem.c_str(), "LPT", 3)))
        return stem[3] >= '1' && stem[3] <= '9';
    return false;
}

} // namespace

bool MakeSafeFileName(const char* text, char* out, int size)
{
    if (!text || !out || size <= 0)
        return false;
    out[0] = '\0';
    size_t length = strlen(text);
    // A text as long as the buffer is refused too, since the terminator needs a place.
    if (length == 0 || length >= size_t(size))
        return false;
    std::string stripped(length + 1, '\0');
    StripInvalidFileChars(text, &stripped[0]);
    stripped.resize(strlen(stripped.c_str()));
    if (stripped == "." || stripped == ".." || stripped.back() == '.' || stripped.back() == ' '
        || IsDeviceName(stripped))
        return false;
    memcpy(out, stripped.c_str(), stripped.size() + 1);
    return true;
}
