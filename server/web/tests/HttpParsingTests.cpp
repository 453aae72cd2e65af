// Request line and header parsing, the URL to path mapping with its
// refusals, Base64, reason phrases and content types.
#include "BCHttpRequest.h"
#include "HttpText.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

BCHttpRequest ParseLine(const char* line)
{
    BCHttpRequest r;
    ParseRequestLine(r, line, strlen(line));
    return r;
}

} // namespace

TEST(HttpRequestLine, MethodUrlQueryAndVersion)
{
    struct Case {
        const char* line;
        int16_t method;
        const char* url;
        const char* query; // null: no "?"
        int16_t version;
    } cases[] = {
        {"GET / HTTP/1.0\r", BC_HTTP_GET, "", nullptr, BC_HTTP_10},
        {"GET /images/logo.gif HTTP/1.1", BC_HTTP_GET, "images/logo.gif", nullptr, BC_HTTP_11},
        {"POST /send_msg?kiv=5&x=1 HTTP/1.0", BC_HTTP_POST, "send_msg", "kiv=5&x=1", BC_HTTP_10},
        {"GET /get_users? HTTP/1.0", BC_HTTP_GET, "get_users", "", BC_HTTP_10},
        {"GET /a%20b.txt HTTP/1.0", BC_HTTP_GET, "a b.txt", nullptr, BC_HTTP_10},
        {"GET /index.html", BC_HTTP_GET, "index.html", nullptr, BC_HTTP_NO_VERSION},
        {"GET\t/x\tHTTP/1.0", BC_HTTP_GET, "x", nullptr, BC_HTTP_10},
        // Blanks inside the URL: the version is found behind them.
        {"GET /my file.txt HTTP/1.0", BC_HTTP_GET, "my file.txt", nullptr, BC_HTTP_10},
        {"GET /my file.txt", BC_HTTP_GET, "my file.txt", nullptr, BC_HTTP_NO_VERSION},
        {"get / HTTP/1.0", -1, "", nullptr, BC_HTTP_10},
        {"HEAD / HTTP/1.0", BC_HTTP_HEAD, "", nullptr, BC_HTTP_10},
        {"DELETE / HTTP/1.0", BC_HTTP_DELETE, "", nullptr, BC_HTTP_10},
        {"GET / HTTP/2.0", BC_HTTP_GET, "", nullptr, BC_HTTP_OTHER_VERSION},
        {"", -1, "", nullptr, BC_HTTP_NO_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BCHttpRequest r = ParseLine(c.line);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.query.has_value(), c.query != nullptr);
        if (c.query && r.query) {
            EXPECT_EQ(*r.query, c.query);
        }
        EXPECT_EQ(r.version, c.version);
    }
}

TEST(HttpHeaders, RecognisedHeadersAndTheEmptyLine)
{
    const char head[] = "Host: kiv\r\ncontent-TYPE:   text/plain\r\nAuthorization: Basic QWxhZGRpbjpvcGVu\r\n"
                        "User-agent: test\r\nX-Other: ignored\r\nReferer: http://r/\r\nConnection: close\r\n"
                        "Content-Length: 12\r\n";
    BCHttpRequest r;
    ASSERT_EQ(ParseHeaderLines(r, head, strlen(head)), BC_HEADERS_OK);
    EXPECT_EQ(r.host.value_or("-"), "kiv");
    EXPECT_EQ(r.contentType.value_or("-"), "text/plain");
    EXPECT_EQ(r.scheme.value_or("-"), "Basic");
    EXPECT_EQ(r.credentials.value_or("-"), "QWxhZGRpbjpvcGVu");
    EXPECT_EQ(r.userAgent.value_or("-"), "test");
    EXPECT_EQ(r.referer.value_or("-"), "http://r/");
    EXPECT_EQ(r.connection.value_or("-"), "close");
    EXPECT_EQ(r.contentLength, 12);

    // An Authorization value without a blank is ignored.
    BCHttpRequest bare;
    const char one[] = "Authorization: Basic\r\n";
    ASSERT_EQ(ParseHeaderLines(bare, one, strlen(one)), BC_HEADERS_OK);
    EXPECT_FALSE(bare.scheme.has_value());
    EXPECT_FALSE(bare.credentials.has_value());
}

TEST(HttpHeaders, ContentLengthMustBeASmallNonNegativeNumber)
{
    struct Case {
        const char* value;
        int result;
        int32_t length;
    } cases[] = {
        {"0", BC_HEADERS_OK, 0},
        {"16384", BC_HEADERS_OK, 16384},
        {"42  ", BC_HEADERS_OK, 42},
        {"16385", BC_HEADERS_TOO_LARGE, -1},
        {"99999999999999999999", BC_HEADERS_TOO_LARGE, -1},
        {"-5", BC_HEADERS_BAD, -1},
        {"+5", BC_HEADERS_BAD, -1},
        {"abc", BC_HEADERS_BAD, -1},
        {"12x", BC_HEADERS_BAD, -1},
        {"", BC_HEADERS_BAD, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string head = std::string("Content-length: ") + c.value + "\r\n";
        BCHttpRequest r;
        EXPECT_EQ(ParseHeaderLines(r, head.c_str(), head.size()), c.result);
        EXPECT_EQ(r.contentLength, c.length);
    }
    // A repeated length must say the same.
    const struct {
        const char* head;
        int result;
    } twice[] = {
        {"Content-Length: 5\r\nContent-Length: 5\r\n", BC_HEADERS_OK},
        {"Content-Length: 5\r\ncontent-length: 6\r\n", BC_HEADERS_BAD},
        {"Content-Length: 0\r\nContent-Length: 16\r\n", BC_HEADERS_BAD},
    };
    for (const auto& c : twice) {
        SCOPED_TRACE(c.head);
        BCHttpRequest r;
        EXPECT_EQ(ParseHeaderLines(r, c.head, strlen(c.head)), c.result);
    }
}

TEST(HttpHeaders, HeadEndsAtTheFirstEmptyLine)
{
    struct Case {
        const char* text;
        int found;
        size_t head;
        size_t body;
    } cases[] = {
        {"\r\n", 1, 0, 2},
        {"\n", 1, 0, 1},
        {"Host: a\r\n\r\nbody", 1, 9, 11},
        {"Host: a\n\nbody", 1, 8, 9},
        {"Host: a\r\n", 0, 0, 0},
        {"Host: a\r\n\r", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t head = 0, body = 0;
        EXPECT_EQ(FindHeadEnd(c.text, strlen(c.text), &head, &body), c.found);
        if (c.found) {
            EXPECT_EQ(head, c.head);
            EXPECT_EQ(body, c.body);
        }
    }
}

TEST(HttpPaths, UrlsMapIntoTheWebRootOrAreRefused)
{
    struct Case {
        const char* url;
        int result;
        const char* path;
    } cases[] = {
        {"", BC_PATH_OK, "c:/root/index.html"},
        {"a.txt", BC_PATH_OK, "c:/root/a.txt"},
        {"sub\\b.html", BC_PATH_OK, "c:/root/sub/b.html"},
        {"sub%5Cb.html", BC_PATH_OK, "c:/root/sub/b.html"},
        {"my%20file.txt", BC_PATH_OK, "c:/root/my file.txt"},
        {"images/", BC_PATH_OK, "c:/root/images/"},
        {"a/../b", BC_PATH_FORBIDDEN, nullptr},
        {"a/%2E%2E/b", BC_PATH_FORBIDDEN, nullptr},
        {"..\\windows\\win.ini", BC_PATH_FORBIDDEN, nullptr},
        {"c:/windows/win.ini", BC_PATH_FORBIDDEN, nullptr},
        {"_tmp_05.html", BC_PATH_FORBIDDEN, nullptr},
        {"_TMP_05.HTML", BC_PATH_FORBIDDEN, nullptr},
        {"%5Ftmp_05.html", BC_PATH_FORBIDDEN, nullptr},
        {"_tmp_05.html.", BC_PATH_FORBIDDEN, nullptr},
        {"_tmp_05.html/.", BC_PATH_FORBIDDEN, nullptr},
        {"CON", BC_PATH_FORBIDDEN, nullptr},
        {"sub/nul.txt", BC_PATH_FORBIDDEN, nullptr},
        {"com1", BC_PATH_FORBIDDEN, nullptr},
        {"console.txt", BC_PATH_OK, "c:/root/console.txt"},
        {"com10.txt", BC_PATH_OK, "c:/root/com10.txt"},
        {"a%zz", BC_PATH_BAD, nullptr},
        {"a%2", BC_PATH_BAD, nullptr},
        {"index.html%00.txt", BC_PATH_BAD, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        char path[260] = "";
        EXPECT_EQ(MapUrlToPath("c:/root", c.url, path, sizeof path), c.result);
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        }
    }
    char path[260];
    EXPECT_EQ(MapUrlToPath("c:/root", std::string(300, 'a').c_str(), path, sizeof path), BC_PATH_TOO_LONG);
    // "c:/root/" and 251 characters make the longest path, 259.
    EXPECT_EQ(MapUrlToPath("c:/root", std::string(252, 'a').c_str(), path, sizeof path), BC_PATH_TOO_LONG);
    EXPECT_EQ(MapUrlToPath("c:/root", std::string(251, 'a').c_str(), path, sizeof path), BC_PATH_OK);
}

TEST(HttpText, Base64ContentTypesAndReasonPhrases)
{
    struct Case {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin:open sesame"},
        {"  \tQWNtZTpwdw==", "Acme:pw"},
        {"QWNtZTpwdw", "Acme:pw"},
        {"QWNt ZTpwdw==", "Acm"},
        {"", ""},
    };
    for (const Case& c : cases) {
        unsigned char out[64];
        size_t n = DecodeBase64(c.text, out, sizeof out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.decoded) << c.text;
    }
    unsigned char small[4];
    EXPECT_EQ(DecodeBase64("QWxhZGRpbjpvcGVu", small, sizeof small), 4u);

    EXPECT_STREQ(GetContentType("c:/r/index.HTML"), "text/html");
    EXPECT_STREQ(GetContentType("c:/r/x.htm"), "text/html");
    EXPECT_STREQ(GetContentType("c:/r/readme.txt"), "text/plain");
    EXPECT_STREQ(GetContentType("c:/r/logo.gif"), "image/gif");
    EXPECT_STREQ(GetContentType("c:/r/photo.jpg"), "image/jpeg");
    EXPECT_STREQ(GetContentType("c:/r/lib.min.js"), "text/js");
    EXPECT_STREQ(GetContentType("c:/r/data.bin"), "application/octet-stream");
    EXPECT_STREQ(GetContentType("c:/v1.2/Makefile"), nullptr);

    EXPECT_STREQ(GetStatusText(200), "OK");
    EXPECT_STREQ(GetStatusText(401), "Unauthorized");
    EXPECT_STREQ(GetStatusText(403), "Forbidden");
    EXPECT_STREQ(GetStatusText(404), "Not Found");
    EXPECT_STREQ(GetStatusText(503), "Service Unavailable");
}
