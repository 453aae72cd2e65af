// Command lines of the text protocols.
#include "CommandLine.h"

// Replaces the first percent sign and whatever character follows it; a null argument counts as
// empty, and a refusal leaves the bare format in line.
bool BuildCommandLine(const char* format, const char* argument, std::string* line)
{
    *line = format;
    const size_t at = line->find('%');
    if (at != std::string::npos && at + 1 < line->size()) {
        const std::string value = argument ? argument : "";
        if (value.find_first_of("\r\n") != std::string::npos)
            return false;
        line->replace(at, 2, value);
    }
    *line += "\r\n";
    return true;
}
