// The administrator's user search criteria: the field table, the check of a
// typed value, and the criteria turned into the worker's search terms,
// whose values it binds.
#pragma once
#include "BCDatabaseRequests.h"
#include <cstdint>
#include <string>
#include <vector>

enum BCSearchFieldKind : uint32_t {
    BC_FIELD_TEXT = 0,
    BC_FIELD_NUMBER = 1,
    BC_FIELD_COUNTRY = 3,
    BC_FIELD_DEPARTMENT = 4
};

struct BCSearchField {
    BCSearchFieldKind kind;
    const char* column;
    const char* caption;
    int length; // longest value typed, 0 for no limit
    long low, high;
};

constexpr int BC_SEARCH_FIELD_COUNT = 15;
extern const BCSearchField g_searchFields[BC_SEARCH_FIELD_COUNT];
// "Contains" ... "Ends with" by operator code.
extern const char* const g_searchOperatorNames[6];

struct BCSearchCriteria {
    std::string text;
    bool hasText = false; // no value was ever read into it
    uint8_t op = 2;       // "Is"
    uint8_t joiner = 0;   // 0 "Or", 1 "And"
    uint16_t field = 0;
    uint32_t kind = BC_FIELD_NUMBER;
    int32_t number = 0; // a country or department code
};

// Empty when the typed value may be stored for the field; otherwise the
// text the criteria dialog shows.
std::string CheckCriterionValue(uint16_t field, const char* value);
// The criteria as the worker's terms, in their order; null (and the reason)
// when a criterion has no value or names no field.
BCUserSearch* BuildUserSearch(const std::vector<BCSearchCriteria>& criteria, std::string* reason);
