// What the browser link lets through from outside: URLs that peers or
// servers sent are opened, bookmarked or made shortcuts only as web or FTP
// addresses, texts lose their control characters before they are written
// into a shortcut or a page, and e-mail addresses must look like one.
#pragma once
#include <string>

// http, https or ftp, followed by "://" and something.
bool IsWebUrl(const std::string& url);
// The text without characters below 32 and without 127.
std::string StripControlChars(const std::string& text);
// One '@' with text on both sides; no blank, quote or control character.
bool IsSafeMailAddress(const char* address);
// The value in double quotes, unless the command already has a double
// quote just before the placeholder at position at.
std::string QuotedForCommand(const std::string& command, size_t at, const std::string& value);
