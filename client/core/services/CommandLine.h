// One command line of a text protocol (POP3, FTP): the argument in place of
// the format's "%s", then the line end.
#pragma once
#include <string>

// False when the argument holds a line break: it would end the command and
// start another one of the peer's choosing.
bool BuildCommandLine(const char* format, const char* argument, std::string* line);
