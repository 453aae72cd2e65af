// The conversation view's text rules: wrapping a message into lines no
// wider than the text column, and the wrapping search over its rows.
#pragma once
#include <functional>
#include <string>

// Width in pixels of the first n characters of a text.
using BCTextWidth = std::function<int(const char* text, int n)>;

// The next line of text within the column; answers the characters of text
// consumed, at least one while text is not empty.
int NextLine(const char* text, std::string& line, int column, const BCTextWidth& width);

// Number of lines a text takes (at least one).
int CountLines(const char* text, int column, const BCTextWidth& width);

// The row whose text contains the search text, searched from the row after
// start (forward) or before it (backward) round to start itself; -1 when none.
int FindTextRow(int count, int start, const std::function<const char*(int row)>& textOf, const char* search,
                bool matchCase, bool forward);
