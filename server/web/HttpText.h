// The gateway's fixed texts and decodings: reason phrases, content types by
// file name, Base64, and the mapping of a request URL to a file path that
// stays inside the web root.
#pragma once
#include <cstddef>

// The reason phrase of RFC 2068 for a status, "" for an unknown one.
const char* GetStatusText(int status);
// The content type for a file name's extension, or null when the name has
// no extension.
const char* GetContentType(const char* fileName);
// Standard Base64 (RFC 2045): leading blanks and tabs are skipped and the
// decoding stops at the first character outside the alphabet. Writes at
// most room bytes; returns the count written.
size_t DecodeBase64(const char* text, unsigned char* output, size_t room);

// The byte that "%" and two hex digits at escape stand for, or -1 when
// escape holds no such triple.
int DecodePercentEscape(const char* escape);

// The outcome of mapping a URL to a path: 200, or the status to answer.
enum : int {
    BC_PATH_OK = 200,
    BC_PATH_BAD = 400,       // a broken %-escape or an escaped NUL
    BC_PATH_FORBIDDEN = 403, // leaves the web root, names a device or a page file
    BC_PATH_TOO_LONG = 404,  // does not fit; a cut path would name another file
};
// Decodes the URL ("\" and %XX, an empty one is "index.html") and joins it
// to the web root with "/". Refuses "..", ":", DOS device names and the
// generated page files ("_tmp_..."), which only their own request may see.
int MapUrlToPath(const char* webRoot, const char* url, char* path, size_t size);
