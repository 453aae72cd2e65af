// Reason phrases, content types, Base64 and the web-root path checks.
#include "HttpText.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Supplies the gateway's fixed texts and decodes what arrives in requests. The tables serve plain
// linear searches for reason phrases and content types. MapUrlToPath turns a URL into a file path
// by decoding it first and checking it afterwards, with the component and device name helpers
// judging the decoded text. DecodePercentEscape is shared with the form field decoding.
struct StatusText {
    int status;
    const char* text;
};

// RFC 2068, section 6.1.1.
const StatusText kStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

struct ContentType {
    const char* extension;
    const char* type;
};

const ContentType kContentTypes[] = {
    {"txt", "text/plain"}, {"html", "text/html"}, {"htm", "text/html"},
    {"gif", "image/gif"},  {"jpg", "image/jpeg"}, {"js", "text/js"},
};

// The 6-bit value of a Base64 character, or -1 outside the alphabet; the padding "=" also gives -1
// and so ends the decoding.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension or trailing
// blanks: the system opens the device wherever the name stands.
bool IsDeviceName(const char* component, size_t length)
{
    // The stem ends at the first dot or blank: "con.txt" has the stem "con" and is refused, while
    // "console" has a stem of 7 characters and passes.
    size_t stem = 0;
    while (stem < length && component[stem] != '.' && component[stem] != ' ')
        ++stem;
    static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* name : kNames)
        if (stem == strlen(name) && strncasecmp(component, name, stem) == 0)
            return true;
    // A stem of exactly 4 leaves one character after "com" or "lpt", so "com1.html" is refused and
    // "com10" is not.
    return stem == 4 && (strncasecmp(component, "com", 3) == 0 || strncasecmp(component, "lpt", 3) == 0)
           && component[3] >= '1' && component[3] <= '9';
}

// Every component of the decoded path; a page file is refused under any
// name the system resolves to it (trailing dots, short names).
bool HasForbiddenComponent(const char* path)
{
    const char* p = path;
    while (*p) {
        const char* end = strchr(p, '/');
        size_t length = end ? size_t(end - p) : strlen(p);
        if (length >= 5 && strncasecmp(p, "_tmp_", 5) == 0)
            return true;
        // Leading or doubled slashes give empty components, which are skipped.
        if (length && IsDeviceName(p, length))
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int DecodePercentEscape(const char* escape)
{
    if (escape[0] != '%')
        return -1;
    const int high = HexValue(escape[1]);
    // The second digit is read only when the first is one, so text that ends just after "%" is not
    // read past its NUL. For "%41" the result is 4 * 16 + 1 = 65.
    const int low = high < 0 ? -1 : HexValue(escape[2]);
    return low < 0 ? -1 : high * 16 + low;
}

const char* GetStatusText(int status)
{
    for (const StatusText& s : kStatusTexts)
        if (s.status == status)
            return s.text;
    return "";
}

const char* GetContentType(const char* fileName)
{
    // The extension is looked for after the last slash, so a dot in a directory name does not
    // count: "a.b/readme" has none.
    const char* slash = strrchr(fileName, '/');
    const char* name = slash ? slash + 1 : fileName;
    const char* dot = strrchr(name, '.');
    if (!dot)
        return nullptr;
    for (const ContentType& t : kContentTypes)
        if (strcasecmp(dot + 1, t.extension) == 0)
            return t.type;
    return "application/octet-stream";
}

size_t DecodeBase64(const char* text, unsigned char* output, size_t room)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t written = 0;
    unsigned bits = 0;
    int count = 0;
    for (; *text; ++text) {
        int value = Base64Value(static_cast<unsigned char>(*text));
        if (value < 0)
            break;
        // Bits gather at the low end, and count tells how many are still unwritten. Older bits
        // shift out at the top and are not needed again. "TWFu" gives 24 bits and the 3 bytes
        // "Man"; "TWE=" stops at 18 bits, gives 2 bytes and drops the last 2 bits.
        bits = (bits << 6) | unsigned(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            if (written == room)
                break;
            output[written++] = static_cast<unsigned char>(bits >> count);
        }
    }
    return written;
}

int MapUrlToPath(const char* webRoot, const char* url, char* path, size_t size)
{
    char decoded[260];
    size_t n = 0;
    for (const char* p = url; *p; ++p) {
        char c = *p;
        if (c == '%') {
            const int byte = DecodePercentEscape(p);
            // Covers both -1 for a broken escape and 0 for "%00", which would cut the path short.
            if (byte <= 0)
                return BC_PATH_BAD;
            c = char(byte);
            p += 2;
        }
        // Done after the escape is decoded, so "%5C" becomes a slash too and the checks below see
        // one kind of separator.
        if (c == '\\')
            c = '/';
        // Leaves space for the NUL: at most 259 decoded characters.
        if (n + 1 >= sizeof decoded)
            return BC_PATH_TOO_LONG;
        decoded[n++] = c;
    }
    decoded[n] = '\0';
    if (n == 0)
        snprintf(decoded, sizeof decoded, "%s", "index.html");

    int length = snprintf(path, size, "%s/%s", webRoot, decoded);
    if (length < 0 || size_t(length) >= size || length > 259)
        return BC_PATH_TOO_LONG;
    // The checks look at decoded text, so "%2e%2e" is caught as "..". The colon is looked for only
    // in the URL's part, since the web root may have a drive letter; ".." is looked for in the
    // joined path, web root included. The path is already filled in when 403 is returned, so a
    // caller may use it only on BC_PATH_OK.
    if (strstr(path, "..") || strchr(decoded, ':') || HasForbiddenComponent(decoded))
        return BC_PATH_FORBIDDEN;
    return BC_PATH_OK;
}
