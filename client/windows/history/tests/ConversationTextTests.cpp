// Wrapping messages into the conversation view's column and its search.
#include "ConversationText.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every character ten pixels wide.
int FixedWidth(const char*, int n) { return n * 10; }

std::vector<std::string> Lines(const char* text, int column)
{
    std::vector<std::string> lines;
    std::string line;
    while (*text) {
        int used = NextLine(text, line, column, FixedWidth);
        EXPECT_GT(used, 0);
        if (used <= 0)
            break;
        text += used;
        lines.push_back(line);
    }
    return lines;
}

TEST(ConversationText, NextLineWrapsByWidthBlanksAndBreaks)
{
    struct Case {
        const char* text;
        int column;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\r\ntwo\r\nthree", 1000, {"one", "two", "three"}}, // one line per paragraph
        {"hello world again", 120, {"hello world", "again"}},   // cut at the last blank
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},             // no blank: at the width
        {" abcdef", 30, {" ab", "cde", "f"}},                   // a leading blank does not count
        {"abcd\r\nef", 40, {"abcd", "ef"}},                     // a full line takes its break along
        {"a\r\n\r\nb", 1000, {"a", "", "b"}},                   // empty lines are counted
        {"xyz", 0, {"x", "y", "z"}},                            // a column of 0 still moves on
        {"xyz", -5, {"x", "y", "z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, Lines(c.text, c.column)) << c.text << " column " << c.column;
    EXPECT_EQ(1, CountLines("", 100, FixedWidth));
    EXPECT_EQ(3, CountLines("abcdefghij", 40, FixedWidth));
}

TEST(ConversationText, FindWrapsRoundInBothDirections)
{
    std::vector<const char*> rows = {"Alpha one", "beta", "ALPHA two", "gamma"};
    auto textOf = [&](int row) { return rows[size_t(row)]; };
    struct Case {
        int start;
        const char* search;
        bool matchCase, forward;
        int found;
    } cases[] = {
        {-1, "alpha", false, true, 0},   {0, "alpha", false, true, 2},  {2, "alpha", false, true, 0},
        {0, "alpha", false, false, 2},   {2, "alpha", false, false, 0}, {-1, "alpha", false, false, 2},
        {0, "ALPHA", true, true, 2},     {2, "ALPHA", true, true, 2},   {1, "delta", false, true, -1},
        {-1, "delta", false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindTextRow(int(rows.size()), c.start, textOf, c.search, c.matchCase, c.forward))
            << c.search << " from " << c.start << (c.forward ? " forward" : " backward");
}

} // namespace
