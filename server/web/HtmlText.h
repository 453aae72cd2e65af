// Texts of the generated pages: user texts made safe for HTML, the
// "not available" mark for empty ones, the status of a user, and which
// addresses may become links.
#pragma once
#include "StringUtil.h"
#include <cstdint>
#include <string>

// Shown for an empty text.
constexpr const char* BC_HTML_NOT_AVAILABLE = "<FONT COLOR=#B0B0B0>N/A</FONT>";

// EscapeHtml, or the N/A mark for a null or empty text.
std::string ShownText(const char* text);
// Only web and mail addresses become links: http:, https: or mailto:
// (case ignored).
bool IsLinkAddress(const char* address);
// The status text of a user's status word; -1 for a user who is not on line.
const char* GetUserStatusText(int64_t status);
