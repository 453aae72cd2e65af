// Terms of the directory search turned into conditions with parameters.
#include "SearchQuery.h"
#include "BCServerPacket.h"
#include "SearchText.h"
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

enum BCColumnKind { BC_SEARCH_NUMBER_TEXT, BC_SEARCH_TEXT, BC_SEARCH_CODE };

struct BCSearchColumn {
    const char* name;
    BCColumnKind kind;
};

// By the index that travels in the request.
const BCSearchColumn kColumns[] = {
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

const BCSearchOperator kOperators[] = {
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

int Refuse(const char** reason, const char* why)
{
    *reason = why;
    return 0;
}

} // namespace

int BuildSearchQuery(BCServerPacketBuffer& body, BCSearchQuery* query, const char** reason)
{
    query->text = "select uin, nickname, firstname, lastname, email, authorize from kivusers_tb where ";
    query->params.clear();
    int terms = 0;
    while (body.GetRemaining() > 0) {
        const uint8_t join = body.GetU8();
        const uint16_t index = body.GetU16();
        const uint8_t op = body.GetU8();
        if (body.IsBad())
            return Refuse(reason, "short term");
        if (terms == 0 ? join != BC_SEARCH_FIRST : join != BC_SEARCH_OR && join != BC_SEARCH_AND)
            return Refuse(reason, "unknown join");
        if (index >= sizeof kColumns / sizeof kColumns[0])
            return Refuse(reason, "unknown column");
        if (op >= sizeof kOperators / sizeof kOperators[0])
            return Refuse(reason, "unknown operator");
        const BCSearchColumn& column = kColumns[index];
        if (join != BC_SEARCH_FIRST)
            query->text += join == BC_SEARCH_AND ? " and " : " or ";

        if (column.kind == BC_SEARCH_CODE) {
            const int16_t code = int16_t(body.GetU16());
            if (body.IsBad())
                return Refuse(reason, "short term");
            query->text += std::string(column.name) + " = ?";
            query->params.push_back({false, "", code});
        } else {
            char raw[BC_MAX_BODY + 1];
            if (!body.GetString(raw, sizeof raw))
                return Refuse(reason, "short term");
            if (column.kind == BC_SEARCH_NUMBER_TEXT) {
                int32_t number;
                if (!ParseNumber(raw, &number))
                    return Refuse(reason, "not a number");
                query->text += std::string(column.name) + " = ?";
                query->params.push_back({false, "", number});
            } else {
                char value[BC_SEARCH_VALUE_CHARS + 1];
                LowerCaseText(raw, value, sizeof value);
                const BCSearchOperator& o = kOperators[op];
                query->text += TextCondition(column.name, o);
                query->params.push_back({true, std::string(o.before) + value + o.after, 0});
            }
        }
        if (query->text.size() + 1 > BC_SEARCH_QUERY_LIMIT)
            return Refuse(reason, "too long");
        ++terms;
    }
    if (terms == 0)
        return Refuse(reason, "no terms");
    return 1;
}
