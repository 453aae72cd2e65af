// The directory search's query, built from the terms of a 1480 body: one
// condition per term on a column of kivusers_tb, joined by "and" and "or"
// in order, every value a bound parameter and never part of the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BCServerPacketBuffer;

// The query text must fit a buffer of this many characters with its NUL.
constexpr size_t BC_SEARCH_QUERY_LIMIT = 2000;
// Longest text value compared.
constexpr int BC_SEARCH_VALUE_CHARS = 511;

// Join codes.
constexpr uint8_t BC_SEARCH_FIRST = 255;
constexpr uint8_t BC_SEARCH_OR = 0;
constexpr uint8_t BC_SEARCH_AND = 1;

struct BCSearchParam {
    bool isText;
    std::string text;
    int32_t number;
};

struct BCSearchQuery {
    std::string text;
    std::vector<BCSearchParam> params;
};

// Reads the terms from the body's position to its end. 1 with the query;
// 0 with the reason when the body holds no term, a term is cut short, a
// join, column or operator code is unknown, a number is not one, or the
// text would not fit its limit.
int BuildSearchQuery(BCServerPacketBuffer& body, BCSearchQuery* query, const char** reason);
