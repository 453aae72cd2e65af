// Request line and header parsing.
#include "BCHttpRequest.h"
#include <cstring>
#include <strings.h>

namespace {

// Turns received text into the fields of a BCHttpRequest, working only from the pointer and length
// it is given. ParseRequestLine takes the first line, FindHeadEnd looks for the empty line after
// it, and ParseHeaderLines reads what lies between. No state is kept between calls, and values are
// copied into the request's own strings. An unknown method or version is only recorded as an
// index; a status that refuses the request comes from the header lines alone.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The optional field of a recognised header name, or null.
std::optional<std::string>* HeaderField(BCHttpRequest& r, const std::string& name)
{
    struct Name {
        const char* text;
        // A pointer to member lets the table stay static while the caller supplies the request
        // whose field is meant.
        std::optional<std::string> BCHttpRequest::*field;
    };
    static const Name kNames[] = {
        {"Content-type", &BCHttpRequest::contentType}, {"Host", &BCHttpRequest::host},
        {"Connection", &BCHttpRequest::connection},    {"Referer", &BCHttpRequest::referer},
        {"User-agent", &BCHttpRequest::userAgent},
    };
    for (const Name& n : kNames)
        if (strcasecmp(name.c_str(), n.text) == 0)
            return &(r.*n.field);
    return nullptr;
}

// Writes out only on success. The caller has already skipped leading blanks, so "12 " gives 12,
// "12a" and "+5" give 400, and "16385" gives 413.
int ParseContentLength(const std::string& value, int32_t* out)
{
    size_t i = 0;
    if (i == value.size())
        return BC_HEADERS_BAD;
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        // Checking after each digit keeps number below 163850, so a digit string of any length
        // cannot overflow it. It also means that "99999x" is refused as too large before the "x"
        // is seen.
        if (number > BC_HTTP_MAX_CONTENT_LENGTH)
            return BC_HEADERS_TOO_LARGE;
    }
    if (i == 0)
        return BC_HEADERS_BAD; // a sign, or no digits
    for (; i < value.size(); ++i)
        if (!IsBlank(value[i]))
            return BC_HEADERS_BAD;
    *out = int32_t(number);
    return BC_HEADERS_OK;
}

// The search resumes behind the inserted text, so a replacement is not scanned again. The from
// text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const char* from, const char* to)
{
    const size_t fromLength = strlen(from);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + strlen(to)))
        text.replace(at, fromLength, to);
}

} // namespace

int16_t GetMethodIndex(const std::string& word)
{
    // The position is the value returned, so the order must follow the enum from BC_HTTP_GET to
    // BC_HTTP_SECURE.
    static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "SECURE"};
    for (int16_t i = 0; i < int16_t(sizeof kMethods / sizeof kMethods[0]); ++i)
        if (word == kMethods[i])
            return i;
    return -1;
}

int16_t GetVersionIndex(const std::string& text)
{
    if (text.empty())
        return BC_HTTP_NO_VERSION;
    // The order must follow the enum from BC_HTTP_10 on: "HTTP/1.1" at position 1 gives 2 + 1,
    // BC_HTTP_11. The loop's bound of 4 has to change with the table.
    static const char* const kVersions[] = {"HTTP/1.0", "HTTP/1.1", "Secure-HTTP/1.1", "Secure-HTTP/1.2"};
    for (int16_t i = 0; i < 4; ++i)
        if (text == kVersions[i])
            return int16_t(BC_HTTP_10 + i);
    return BC_HTTP_OTHER_VERSION;
}

// "GET /a%20b.htm?x=1 HTTP/1.1" ends as method 0, url "a b.htm", query "x=1" and version 3.
void ParseRequestLine(BCHttpRequest& request, const char* line, size_t length)
{
    std::string text(line, length);
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);

    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
        ++i;
    request.method = GetMethodIndex(text.substr(start, i - start));

    while (i < text.size() && IsBlank(text[i]))
        ++i;
    start = i;
    while (i < text.size() && !IsBlank(text[i]))
        ++i;
    std::string url = text.substr(start, i - start);
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string version = text.substr(i);

    if (version.empty() || version[0] != 'H') {
        // The URL held blanks: the version is "HTTP..." inside the rest.
        std::string rest = text.substr(start);
        // For "GET /a b HTTP/1.0" the first split gave "/a" and "b HTTP/1.0". The rest is "/a b
        // HTTP/1.0", "HTTP" is found at 5, and the URL becomes "/a b". Searching from the right
        // lets the URL itself contain "HTTP".
        size_t at = version.empty() ? std::string::npos : rest.rfind("HTTP");
        // Without a usable "HTTP" the request counts as one with no version, and the whole rest is
        // its URL. The test for 0 also keeps at - 1 below from wrapping round.
        if (at == std::string::npos || at == 0) {
            if (!version.empty())
                url = rest;
            version.clear();
        } else {
            url = rest.substr(0, at - 1);
            version = rest.substr(at);
        }
    }
    request.version = GetVersionIndex(version);

    // The query is cut off before "%20" is replaced, so it keeps its escapes as they were sent.
    size_t question = url.find('?');
    if (question != std::string::npos) {
        request.query = url.substr(question + 1);
        url.resize(question);
    }
    if (!url.empty() && url[0] == '/')
        url.erase(0, 1);
    ReplaceAll(url, "%20", " ");
    request.url = url;
}

// Stops at the first refused length, leaving the fields from earlier lines set. When one of the
// HeaderField names is repeated, the last value stays.
int ParseHeaderLines(BCHttpRequest& request, const char* text, size_t length)
{
    size_t pos = 0;
    while (pos < length) {
        const char* lf = static_cast<const char*>(memchr(text + pos, '\n', length - pos));
        size_t lineEnd = lf ? size_t(lf - text) : length;
        std::string line(text + pos, lineEnd - pos);
        pos = lineEnd + 1;
        if (!line.empty() && line[0] == '\r')
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        size_t v = colon + 1;
        while (v < line.size() && IsBlank(line[v]))
            ++v;
        std::string value = line.substr(v);

        if (strcasecmp(name.c_str(), "Content-length") == 0) {
            // The length starts at -1, so a value of 0 or more means an earlier line set it. "5"
            // followed by "05" passes, "5" followed by "6" is refused.
            const int32_t earlier = request.contentLength;
            int result = ParseContentLength(value, &request.contentLength);
            if (result != BC_HEADERS_OK)
                return result;
            // Two lengths that differ leave the body's end in doubt.
            if (earlier >= 0 && earlier != request.contentLength)
                return BC_HEADERS_BAD;
        } else if (strcasecmp(name.c_str(), "Authorization") == 0) {
            // Only the first blank splits: the scheme is before it, everything after it is
            // credentials. A value without a blank leaves both as they were.
            size_t blank = value.find(' ');
            if (blank != std::string::npos) {
                request.scheme = value.substr(0, blank);
                request.credentials = value.substr(blank + 1);
            }
        } else if (std::optional<std::string>* field = HeaderField(request, name)) {
            *field = value;
        }
    }
    return BC_HEADERS_OK;
}

// Returns 0 while the empty line has not come, leaving both outputs untouched, so the caller can
// try again with more text. "Host: a\r\n\r\nxy" gives a head length of 9 and a body offset of 11;
// a head without headers gives 0 and 2.
int FindHeadEnd(const char* text, size_t length, size_t* headLength, size_t* bodyOffset)
{
    size_t pos = 0;
    while (pos < length) {
        const char* lf = static_cast<const char*>(memchr(text + pos, '\n', length - pos));
        if (!lf)
            return 0;
        size_t lineLength = size_t(lf - (text + pos));
        if (lineLength == 0 || (lineLength == 1 && text[pos] == '\r')) {
            *headLength = pos;
            *bodyOffset = size_t(lf - text) + 1;
            return 1;
        }
        pos += lineLength + 1;
    }
    return 0;
}
