// The user-detail fields that a directory search can name, and one line of
// the search with its wire form.
#pragma once
#include "ZCStream.h"
#include <cstdint>

enum BCUserFieldKind : int32_t {
    USER_FIELD_TEXT = 0,
    USER_FIELD_NUMBER = 1,
    USER_FIELD_COUNTRY = 3,
    USER_FIELD_DEPARTMENT = 4,
};

struct BCUserField {
    int32_t kind;
    const char* key;   // the field's name in the directory
    const char* label; // shown to the user
    int32_t limit;     // longest text, or most digits of a number
    int32_t minimum;
    int32_t maximum;
};

constexpr int USER_FIELD_COUNT = 15;
extern const BCUserField UserFieldTable[USER_FIELD_COUNT];
// The row of a field number, or null.
const BCUserField* GetUserField(int index);

enum BCSearchOperator : uint8_t {
    SEARCH_CONTAINS = 0,
    SEARCH_NOT_CONTAINS = 1,
    SEARCH_IS = 2,
    SEARCH_IS_NOT = 3,
    SEARCH_BEGINS_WITH = 4,
    SEARCH_ENDS_WITH = 5,
};
enum BCSearchConnector : uint8_t { SEARCH_OR = 0, SEARCH_AND = 1 };

struct BCSearchCriterion {
    BCSearchCriterion() = default;
    ~BCSearchCriterion() { delete[] text; }
    BCSearchCriterion(const BCSearchCriterion&) = delete;
    BCSearchCriterion& operator=(const BCSearchCriterion&) = delete;

    char* text = nullptr; // owned; the value of a text or number field
    uint8_t op = 0;
    uint8_t connector = 0;
    int16_t fieldIndex = 0;
    int32_t fieldKind = USER_FIELD_NUMBER; // that of row 0
    int16_t code = 0;                      // a country's or department's
};

// Connector, field, operator, then the text (text and number fields) or
// the 16-bit code.
void WriteSearchCriterion(const BCSearchCriterion& criterion, ZCStream& stream);
