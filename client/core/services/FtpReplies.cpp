// The FTP reply reader and the passive-mode address.
#include "FtpReplies.h"
#include <cstring>
#include <vector>

namespace {

// Cuts replies out of the bytes collected from an FTP server and reads the address in a
// passive-mode reply. CheckFtpReply uses this bounds-checked test for three digits before it
// trusts the code, then looks for the closing line; ParsePasvReply works on the text it hands out.
bool IsCode(const std::string& s, size_t at)
{
    for (size_t i = at; i < at + 3; ++i)
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

} // namespace

BCFtpReplyTest CheckFtpReply(std::string& held, std::string* text)
{
    // The fourth character decides between a blank and a hyphen, so fewer bytes say nothing yet.
    if (held.size() < 4)
        return BC_FTP_INCOMPLETE;
    if (!IsCode(held, 0) || (held[3] != ' ' && held[3] != '-')) {
        held.clear();
        return BC_FTP_NEGATIVE;
    }
    const std::string code = held.substr(0, 3);
    // Whole at the line feed of the first line that is the code and a blank.
    for (size_t line = 0; line < held.size();) {
        const size_t end = held.find('\n', line);
        if (end == std::string::npos)
            break;
        // With "230-Hi" and then "230 Done", the first line fails on the hyphen and the second
        // ends the reply with the text "Done".
        if (held.compare(line, 3, code) == 0 && line + 3 < end && held[line + 3] == ' ') {
            size_t stop = end;
            if (stop > line && held[stop - 1] == '\r')
                --stop;
            *text = line + 4 <= stop ? held.substr(line + 4, stop - line - 4) : std::string();
            // Bytes behind the reply stay in held for the next call.
            held.erase(0, end + 1);
            return code[0] == '4' || code[0] == '5' ? BC_FTP_NEGATIVE : BC_FTP_POSITIVE;
        }
        line = end + 1;
    }
    if (held.size() > BC_FTP_REPLY_LIMIT) {
        held.clear();
        return BC_FTP_NEGATIVE;
    }
    return BC_FTP_INCOMPLETE;
}

bool ParsePasvReply(const std::string& text, uint32_t* address, uint16_t* port)
{
    const size_t open = text.find('(');
    const size_t close = open == std::string::npos ? open : text.find(')', open);
    if (close == std::string::npos)
        return false;
    std::vector<unsigned> numbers;
    size_t at = open + 1;
    while (at < close) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        unsigned value = 0;
        while (at < close && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + unsigned(text[at] - '0');
            // Testing after each digit keeps value from overflowing on a long run of digits.
            if (value > 255)
                return false;
            ++at;
        }
        numbers.push_back(value);
        if (at < close && text[at++] != ',')
            return false;
        // A comma right before the bracket would promise a number that is not there.
        if (at == close && text[at - 1] == ',')
            return false;
    }
    if (numbers.size() != 6)
        return false;
    // The high byte comes first: 19,137 gives 19 * 256 + 137 = 5001.
    const uint16_t p = uint16_t(numbers[4] * 256 + numbers[5]);
    if (p == 0)
        return false;
    // Network order, as inet_addr gives it.
    const uint8_t bytes[4] = {uint8_t(numbers[0]), uint8_t(numbers[1]), uint8_t(numbers[2]), uint8_t(numbers[3])};
    uint32_t a;
    memcpy(&a, bytes, 4);
    *address = a;
    *port = p;
    return true;
}
