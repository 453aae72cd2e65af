// Search terms on the users table turned into one condition whose values
// are all bound parameters: the directory search of the server and the
// administrator's user search build their queries here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The query text must fit a buffer of this many characters with its NUL.
constexpr size_t BC_SEARCH_QUERY_LIMIT = 2000;
// Longest text value compared.
constexpr int BC_SEARCH_VALUE_CHARS = 511;

// Join codes.
constexpr uint8_t BC_SEARCH_FIRST = 255;
constexpr uint8_t BC_SEARCH_OR = 0;
constexpr uint8_t BC_SEARCH_AND = 1;

// Column indexes (0 uin ... 14 home_country) and operators (0 contains,
// 1 does not contain, 2 is, 3 is not, 4 begins with, 5 ends with).
constexpr uint16_t BC_SEARCH_COLUMN_COUNT = 15;
constexpr uint8_t BC_SEARCH_OPERATOR_COUNT = 6;

enum BCSearchColumnKind { BC_SEARCH_NUMBER_TEXT, BC_SEARCH_TEXT, BC_SEARCH_CODE };
BCSearchColumnKind SearchColumnKind(uint16_t column);

struct BCSearchTerm {
    uint8_t join; // ignored on the first term
    uint16_t column;
    uint8_t op;       // for text columns
    std::string text; // the value of text and number columns
    int32_t number;   // the code of country and department columns
};

struct BCSearchParam {
    bool isText;
    std::string text;
    int32_t number;
};

struct BCSearchQuery {
    std::string text;
    std::vector<BCSearchParam> params;
};

// Appends " and " / " or " joined conditions to query->text (which holds the
// select up to " where ") and their parameters. 1 on success; 0 with the
// reason for no term, an unknown column or operator, a number that is not
// one, or a text that would not fit its limit.
int AppendSearchTerms(const std::vector<BCSearchTerm>& terms, BCSearchQuery* query, const char** reason);
