// One parsed HTTP request: the request line, the headers the gateway reads
// and the body, with the parsers that fill it from received text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum : int16_t {
    BC_HTTP_GET = 0,
    BC_HTTP_HEAD = 1,
    BC_HTTP_POST = 2,
    BC_HTTP_PUT = 3,
    BC_HTTP_DELETE = 4,
    BC_HTTP_SECURE = 5,
};

enum : int16_t {
    BC_HTTP_NO_VERSION = 1, // a simple request: no headers follow
    BC_HTTP_10 = 2,
    BC_HTTP_11 = 3,
    BC_SECURE_HTTP_11 = 4,
    BC_SECURE_HTTP_12 = 5,
    BC_HTTP_OTHER_VERSION = 6,
};

// Longest body the gateway takes; its forms are far smaller.
constexpr int32_t BC_HTTP_MAX_CONTENT_LENGTH = 16384;

struct BCHttpRequest {
    int headersParsed = 0;
    // Without the leading "/", "%20" turned into blanks, without the query.
    std::string url;
    std::optional<std::string> connection;
    std::optional<std::string> host;
    std::optional<std::string> userAgent;
    std::optional<std::string> referer;
    std::optional<std::string> contentType;
    // The text after "?"; empty but present for a URL ending in "?".
    std::optional<std::string> query;
    std::optional<std::string> credentials;
    std::optional<std::string> body;
    std::optional<std::string> scheme;
    uint32_t peerAddress = 0;
    int16_t method = -1;
    int16_t version = -1;
    int32_t contentLength = -1;
    int16_t status = 200;
};

// Exact, case included; -1 for any other word.
int16_t GetMethodIndex(const std::string& word);
int16_t GetVersionIndex(const std::string& text);

// Parses the request line (length excludes the line feed).
void ParseRequestLine(BCHttpRequest& request, const char* line, size_t length);

// Header parsing outcome: 200, or the status that refuses the request.
enum : int {
    BC_HEADERS_OK = 200,
    BC_HEADERS_BAD = 400,       // a Content-length that is no decimal number, or two that differ
    BC_HEADERS_TOO_LARGE = 413, // a Content-length above the limit
};
// Parses the header lines of a head (the text between the request line and
// the empty line).
int ParseHeaderLines(BCHttpRequest& request, const char* text, size_t length);

// Finds the empty line that ends the head in text (which starts after the
// request line): 1 with the head's length and the offset of the body.
int FindHeadEnd(const char* text, size_t length, size_t* headLength, size_t* bodyOffset);
