// Conditions of search terms, with one bound parameter per value.
#include "SearchTerms.h"
#include <cerrno>
#include <cstdlib>

namespace {

struct BCSearchColumn {
    const char* name;
    BCSearchColumnKind kind;
};

// By the index that travels in the request.
const BCSearchColumn kColumns[BC_SEARCH_COLUMN_COUNT] = {
    {"uin", BC_SEARCH_NUMBER_TEXT},       {"nickname", BC_SEARCH_TEXT},       {"firstname", BC_SEARCH_TEXT},
    {"lastname", BC_SEARCH_TEXT},         {"email", BC_SEARCH_TEXT},          {"age", BC_SEARCH_NUMBER_TEXT},
    {"business_city", BC_SEARCH_TEXT},    {"business_state", BC_SEARCH_TEXT}, {"business_country", BC_SEARCH_CODE},
    {"business_company", BC_SEARCH_TEXT}, {"business_title", BC_SEARCH_TEXT}, {"business_department", BC_SEARCH_CODE},
    {"home_city", BC_SEARCH_TEXT},        {"home_state", BC_SEARCH_TEXT},     {"home_country", BC_SEARCH_CODE},
};

// Per operator: the comparison of the lower-cased column, whether rows
// without a value match too, and how the value sits in its pattern.
struct BCSearchOperator {
    const char* comparison;
    bool orNull;
    const char* before;
    const char* after;
};

const BCSearchOperator kOperators[BC_SEARCH_OPERATOR_COUNT] = {
    {" like ?", false, "%", "%"},    // contains
    {" not like ?", true, "%", "%"}, // does not contain
    {" = ?", false, "", ""},         // is
    {" <> ?", true, "", ""},         // is not
    {" like ?", false, "", "%"},     // begins with
    {" like ?", false, "%", ""},     // ends with
};

// The null alternative stays inside the term's own parentheses, so the
// terms around it join the whole condition. The column is lowered with the
// standard lower(), which every driver passes through (the scalar
// escape {fn LCASE()} is not translated by all of them).
std::string TextCondition(const char* column, const BCSearchOperator& o)
{
    std::string condition = std::string("lower(") + column + ")" + o.comparison;
    if (o.orNull)
        condition = "(" + condition + " or " + column + " is null)";
    return condition;
}

// A whole decimal number, blanks around it allowed.
int ParseNumber(const char* text, int32_t* out)
{
    while (*text == ' ')
        ++text;
    if (!*text)
        return 0;
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(text, &end, 10);
    while (end && *end == ' ')
        ++end;
    if (errno || end == text || *end || value < INT32_MIN || value > INT32_MAX)
        return 0;
    *out = int32_t(value);
    return 1;
}

// A to Z lowered (the columns are compared lowered), cut to the value limit.
std::string LoweredValue(const std::string& text)
{
    std::string value = text.substr(0, text.find('\0')).substr(0, BC_SEARCH_VALUE_CHARS);
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return value;
}

int Refuse(const char** reason, const char* why)
{
    *reason = why;
    return 0;
}

} // namespace

BCSearchColumnKind SearchColumnKind(uint16_t column)
{
    return column < BC_SEARCH_COLUMN_COUNT ? kColumns[column].kind : BC_SEARCH_TEXT;
}

int AppendSearchTerms(const std::vector<BCSearchTerm>& terms, BCSearchQuery* query, const char** reason)
{
    if (terms.empty())
        return Refuse(reason, "no terms");
    for (size_t i = 0; i < terms.size(); ++i) {
        const BCSearchTerm& term = terms[i];
        if (term.column >= BC_SEARCH_COLUMN_COUNT)
            return Refuse(reason, "unknown column");
        const BCSearchColumn& column = kColumns[term.column];
        if (column.kind == BC_SEARCH_TEXT && term.op >= BC_SEARCH_OPERATOR_COUNT)
            return Refuse(reason, "unknown operator");
        if (i > 0)
            query->text += term.join == BC_SEARCH_AND ? " and " : " or ";
        if (column.kind == BC_SEARCH_CODE) {
            query->text += std::string(column.name) + " = ?";
            query->params.push_back({false, "", term.number});
        } else if (column.kind == BC_SEARCH_NUMBER_TEXT) {
            int32_t number;
            if (!ParseNumber(term.text.c_str(), &number))
                return Refuse(reason, "not a number");
            query->text += std::string(column.name) + " = ?";
            query->params.push_back({false, "", number});
        } else {
            const BCSearchOperator& o = kOperators[term.op];
            query->text += TextCondition(column.name, o);
            query->params.push_back({true, std::string(o.before) + LoweredValue(term.text) + o.after, 0});
        }
        if (query->text.size() + 1 > BC_SEARCH_QUERY_LIMIT)
            return Refuse(reason, "too long");
    }
    return 1;
}
