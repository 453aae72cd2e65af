// Terms of the directory search read from the request, then turned into
// conditions with parameters.
#include "SearchQuery.h"
#include "BCServerPacket.h"

namespace {

// Reads a packed list of search terms and prepares a select with parameters from it.
// BuildSearchQuery checks each term's join, column and operator before keeping it, then hands the
// list to AppendSearchTerms. The first bad term ends the work through Refuse, which returns 0 with
// a reason.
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
    std::vector<BCSearchTerm> terms;
    while (body.GetRemaining() > 0) {
        BCSearchTerm term{};
        term.join = body.GetU8();
        term.column = body.GetU16();
        term.op = body.GetU8();
        if (body.IsBad())
            return Refuse(reason, "short term");
        // The first term must carry BC_SEARCH_FIRST, and each later one OR or AND.
        if (terms.empty() ? term.join != BC_SEARCH_FIRST : term.join != BC_SEARCH_OR && term.join != BC_SEARCH_AND)
            return Refuse(reason, "unknown join");
        if (term.column >= BC_SEARCH_COLUMN_COUNT)
            return Refuse(reason, "unknown column");
        if (term.op >= BC_SEARCH_OPERATOR_COUNT)
            return Refuse(reason, "unknown operator");
        if (SearchColumnKind(term.column) == BC_SEARCH_CODE) {
            // The cast keeps the sign: 0xFFFF becomes -1, not 65535.
            term.number = int16_t(body.GetU16());
            if (body.IsBad())
                return Refuse(reason, "short term");
        } else {
            char raw[BC_MAX_BODY + 1];
            if (!body.GetString(raw, sizeof raw))
                return Refuse(reason, "short term");
            term.text = raw;
        }
        terms.push_back(std::move(term));
    }
    return AppendSearchTerms(terms, query, reason);
}
