// The conversation view's text rules.
#include "ConversationText.h"
#include <cctype>
#include <cstring>

// Wraps message text by measured width and searches rows of text. CountLines steps through a text
// by adding the count NextLine consumed, so that count must stay above zero until the text ends. A
// line is full once its width reaches the column; it then breaks at its last blank, or after the
// current character if it has none. At 10 pixels a character and a column of 40, "ab cd" fills up
// at "ab c", yields "ab" and consumes 3.
int NextLine(const char* text, std::string& line, int column, const BCTextWidth& width)
{
    line.clear();
    if (!text)
        return 0;
    int lastBlank = -1; // index in text of the line's last blank after its first character
    int i = 0;
    while (text[i]) {
        char c = text[i];
        if (c == '\n')
            return i + 1;
        ++i;
        if (c == '\r')
            continue;
        if (c == ' ' && !line.empty())
            lastBlank = i - 1;
        line += c;
        if (width(line.c_str(), int(line.size())) < column)
            continue;
        // The line is full: a break right behind it is taken with it.
        if (text[i] == '\r' && text[i + 1] == '\n')
            return i + 2;
        if (text[i] == '\n')
            return i + 1;
        if (lastBlank >= 0) {
            // Keep the characters before the blank; the blank itself is dropped.
            int kept = 0;
            // Carriage returns were never added to the line, so they are left out of its new
            // length.
            for (int k = 0; k < lastBlank; ++k)
                kept += text[k] != '\r';
            line.resize(size_t(kept));
            return lastBlank + 1;
        }
        return i;
    }
    return i;
}

int CountLines(const char* text, int column, const BCTextWidth& width)
{
    int lines = 0;
    std::string line;
    while (text && *text) {
        text += NextLine(text, line, column, width);
        ++lines;
    }
    // Null or empty text still takes one line.
    return lines > 0 ? lines : 1;
}

namespace {

bool Contains(const char* text, const char* search, bool matchCase)
{
    if (!text)
        return false;
    if (matchCase)
        return strstr(text, search) != nullptr;
    std::string a = text, b = search;
    for (char& c : a)
        c = char(toupper(static_cast<unsigned char>(c)));
    // The cast matters: toupper is undefined for negative char values.
    for (char& c : b)
        c = char(toupper(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

} // namespace

int FindTextRow(int count, int start, const std::function<const char*(int row)>& textOf, const char* search,
                bool matchCase, bool forward)
{
    if (!search || count <= 0)
        return -1;
    if (forward) {
        for (int row = start + 1; row < count; ++row)
            if (Contains(textOf(row), search, matchCase))
                return row;
        // Wraps round and tests the start row last; a start of -1 has already covered the rows
        // above.
        for (int row = 0; row <= start && row < count; ++row)
            if (Contains(textOf(row), search, matchCase))
                return row;
        return -1;
    }
    int from = start < 0 ? 0 : start;
    for (int row = from - 1; row >= 0; --row)
        if (Contains(textOf(row), search, matchCase))
            return row;
    // With 5 rows and start 2 the backward order is 1, 0, 4, 3, 2.
    for (int row = count - 1; row >= from; --row)
        if (Contains(textOf(row), search, matchCase))
            return row;
    return -1;
}
