// The field table and the search line's wire form.
#include "UserFields.h"

// Lists the fields a directory search can name and puts one search line on a stream. A criterion's
// fieldIndex is a row number of this table and is sent as it stands, so moving or inserting a row
// changes what a written search means. The limit caps a text's length or a number's digits, and
// minimum and maximum are filled in for the number rows.
const BCUserField UserFieldTable[USER_FIELD_COUNT] = {
    {USER_FIELD_NUMBER, "uin", "UIN", 10, 1001, 2147483646},
    {USER_FIELD_TEXT, "nickname", "Nick Name", 20, 0, 0},
    {USER_FIELD_TEXT, "firstname", "First Name", 20, 0, 0},
    {USER_FIELD_TEXT, "lastname", "Last Name", 20, 0, 0},
    {USER_FIELD_TEXT, "email", "Email", 60, 0, 0},
    {USER_FIELD_NUMBER, "age", "Age", 3, 1, 999},
    {USER_FIELD_TEXT, "business_city", "Business City", 50, 0, 0},
    {USER_FIELD_TEXT, "business_state", "Business State", 3, 0, 0},
    {USER_FIELD_COUNTRY, "business_country", "Business Country", 0, 0, 0},
    {USER_FIELD_TEXT, "business_company", "Business Company", 40, 0, 0},
    {USER_FIELD_TEXT, "business_title", "Business Title", 40, 0, 0},
    {USER_FIELD_DEPARTMENT, "business_department", "Department", 0, 0, 0},
    {USER_FIELD_TEXT, "home_city", "Home City", 50, 0, 0},
    {USER_FIELD_TEXT, "home_state", "Home State", 3, 0, 0},
    {USER_FIELD_COUNTRY, "home_country", "Home Country", 0, 0, 0},
};

const BCUserField* GetUserField(int index)
{
    return index >= 0 && index < USER_FIELD_COUNT ? &UserFieldTable[index] : nullptr;
}

void WriteSearchCriterion(const BCSearchCriterion& criterion, ZCStream& stream)
{
    stream.WriteByte(criterion.connector);
    stream.WriteShort(criterion.fieldIndex);
    stream.WriteByte(criterion.op);
    // The branch goes by the criterion's own fieldKind and never looks at the table, so whoever
    // sets fieldIndex must set fieldKind from the same row.
    if (criterion.fieldKind == USER_FIELD_TEXT || criterion.fieldKind == USER_FIELD_NUMBER)
        stream.WriteString(criterion.text);
    else
        stream.WriteShort(criterion.code);
}
