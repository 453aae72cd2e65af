// The search field table and the criteria's terms. The field table's order
// is the order of the columns the terms name.
#include "BCSearchCriteria.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Checks typed search values and turns a list of criteria into one BCUserSearch. Both steps use
// this table: a criterion's field is an index into it, and the row gives the kind, the caption for
// error texts and the range of a number. CheckCriterionValue reports on a single value, while
// BuildUserSearch refuses the whole list at the first bad criterion. Moving a row changes the
// meaning of every field index that points at or past it.
const BCSearchField g_searchFields[BC_SEARCH_FIELD_COUNT] = {
    {BC_FIELD_NUMBER, "uin", "UIN", 10, 1001, 2147483646},
    {BC_FIELD_TEXT, "nickname", "Nick Name", 20, 0, 0},
    {BC_FIELD_TEXT, "firstname", "First Name", 20, 0, 0},
    {BC_FIELD_TEXT, "lastname", "Last Name", 20, 0, 0},
    {BC_FIELD_TEXT, "email", "Email", 60, 0, 0},
    {BC_FIELD_NUMBER, "age", "Age", 3, 1, 999},
    {BC_FIELD_TEXT, "business_city", "Business City", 50, 0, 0},
    {BC_FIELD_TEXT, "business_state", "Business State", 5, 0, 0},
    {BC_FIELD_COUNTRY, "business_country", "Business Country", 0, 0, 0},
    {BC_FIELD_TEXT, "business_company", "Business Company", 40, 0, 0},
    {BC_FIELD_TEXT, "business_title", "Business Title", 40, 0, 0},
    {BC_FIELD_DEPARTMENT, "business_department", "Department", 0, 0, 0},
    {BC_FIELD_TEXT, "home_city", "Home City", 50, 0, 0},
    {BC_FIELD_TEXT, "home_state", "Home State", 5, 0, 0},
    {BC_FIELD_COUNTRY, "home_country", "Home Country", 0, 0, 0},
};

const char* const g_searchOperatorNames[6] = {"Contains", "Doesn't Contain", "Is", "Isn't", "Begins with", "Ends with"};

std::string CheckCriterionValue(uint16_t field, const char* value)
{
    // Tested before the table is read, as field is used as its index.
    if (field >= BC_SEARCH_FIELD_COUNT)
        return "Invalid Search";
    const BCSearchField& f = g_searchFields[field];
    // Countries and departments have no typed text to check; an empty answer means the value is
    // accepted.
    if (f.kind != BC_FIELD_TEXT && f.kind != BC_FIELD_NUMBER)
        return "";
    if (!value || !*value)
        return "The Search field is empty. Please enter requested search details.";
    char text[160];
    if (f.kind == BC_FIELD_NUMBER) {
        // Digits only, so strtoll never meets a sign or a space: "-5" and " 5" are refused here,
        // while "007" passes as 7.
        for (const char* p = value; *p; ++p)
            if (*p < '0' || *p > '9') {
                snprintf(text, sizeof text, "The field %s is not a valid integer number", f.caption);
                return text;
            }
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise refuse a good number.
        errno = 0;
        const long long number = strtoll(value, nullptr, 10);
        // Both limits are allowed values: for the age, 1 and 999 pass, 0 and 1000 do not.
        if (errno || number < f.low || number > f.high) {
            snprintf(text, sizeof text, "The field %s is out of range (%ld-%ld)", f.caption, f.low, f.high);
            return text;
        }
    }
    return "";
}

BCUserSearch* BuildUserSearch(const std::vector<BCSearchCriteria>& criteria, std::string* reason)
{
    // Held by a unique_ptr so that each early return frees the half-built search. Those returns
    // give null with *reason set; on success *reason is left alone. The reason pointer is written
    // without a test and must not be null.
    std::unique_ptr<BCUserSearch> search(new BCUserSearch);
    for (const BCSearchCriteria& c : criteria) {
        if (c.field >= BC_SEARCH_FIELD_COUNT) {
            *reason = "Invalid Search";
            return nullptr;
        }
        const BCSearchField& f = g_searchFields[c.field];
        // Only the presence of a text is tested here; digits and range are CheckCriterionValue's
        // part.
        const bool typed = f.kind == BC_FIELD_TEXT || f.kind == BC_FIELD_NUMBER;
        // A criterion never given a value is refused here rather than sent.
        if (typed && (!c.hasText || c.text.empty())) {
            *reason = "The Search field is empty. Please enter requested search details.";
            return nullptr;
        }
        // Only text fields keep their own operator. The others get 2, the place of "Is" in
        // g_searchOperatorNames counted from 0, so a country criterion with op 0 goes out as 2.
        search->terms.push_back(BCSearchTerm{c.joiner ? BC_SEARCH_AND : BC_SEARCH_OR, c.field,
                                             f.kind == BC_FIELD_TEXT ? c.op : uint8_t(2), c.text, c.number});
    }
    // Reached with no terms only when the criteria list was empty.
    if (search->terms.empty()) {
        *reason = "Invalid Search";
        return nullptr;
    }
    // The caller owns the search from here on.
    return search.release();
}
