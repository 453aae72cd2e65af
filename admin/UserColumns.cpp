// The column table of the users table's bindings; widths from the schema.
#include "UserColumns.h"
#include "BCUserRecord.h"
#include "KivSchema.h"
#include <sqlext.h>
#include <cstring>

// Describes each users-table column once, so that selects, writes and length checks all work from
// the same table. The three macros turn a column name into both its SQL name and the record member
// it is read from or written to, so the two must be spelled alike. The rest of the code passes
// columns around as slots, which are indexes into g_userColumns: the slot functions choose them
// and UserColumnList turns them into SQL text. Numbers travel as int32_t, so a uin of 4000000000
// is handed out as -294967296 and cast back to the same value when set.
#define KIV_NUMBER(column, type)                                                                                       \
    {                                                                                                                  \
#column, false, 0, 0, 0, nullptr,                                                                              \
            [](const BCUserRecord& r) { return int32_t(r.column); }, [](BCUserRecord & r,                              \
                                                                        int32_t v) { r.column = type(v); }             \
    }
// Times pass through the same 32-bit accessors as numbers, converted by the member's GetTime and
// SetTime.
#define KIV_TIME(column)                                                                                               \
    {                                                                                                                  \
#column, false, 0, 0, 0, nullptr,                                                                              \
            [](const BCUserRecord&                                                                                     \
                   r) { return int32_t(r.column.GetTime()); }, [](BCUserRecord & r,                                    \
                                                                  int32_t v) { r.column.SetTime(uint32_t(v)); }        \
    }
// A text entry has a member pointer and no accessors, the reverse of a number, so code must look
// at the text flag before using either. The size counts the NUL: 41 leaves room for 40 bytes.
#define KIV_TEXT(column, size)                                                                                         \
    {                                                                                                                  \
#column, true, size, SchemaColumn(#column).width, SchemaColumn(#column).type, &BCUserRecord::column, nullptr,  \
            nullptr                                                                                                    \
    }

namespace {

const KivColumn& SchemaColumn(const char* name)
{
    // Static because a reference to it is returned. Its width of 0 makes FindOverlongUserField
    // report any non-empty text in a column that the schema does not have.
    static const KivColumn none = {"", SQL_VARCHAR, 0};
    const KivTable* table = FindKivTable("kivusers_tb");
    for (size_t i = 0; table && i < table->count; ++i)
        if (strcmp(table->columns[i].name, name) == 0)
            return table->columns[i];
    return none;
}

} // namespace

// The position in this list is the slot number, so moving an entry changes what UserColumnSlots
// ranges cover, and uin must stay at 0 for UserNameSlots. The count in the header must match too:
// with fewer entries the last slots would have a null name, which strcmp in Slot cannot take.
const BCUserColumn g_userColumns[BC_USER_COLUMN_COUNT] = {
    KIV_NUMBER(uin, uint32_t),
    KIV_NUMBER(ip, uint32_t),
    KIV_NUMBER(canbroadcast, uint32_t),
    KIV_NUMBER(mustchangepass, uint32_t),
    KIV_NUMBER(disabled, uint32_t),
    KIV_TIME(lastlogin),
    KIV_TEXT(nickname, 41),
    KIV_TEXT(firstname, 41),
    KIV_TEXT(lastname, 41),
    KIV_TEXT(email, 121),
    KIV_NUMBER(authorize, uint8_t),
    KIV_NUMBER(gender, uint8_t),
    KIV_TEXT(business_address, 121),
    KIV_TEXT(business_city, 101),
    KIV_TEXT(business_state, 11),
    KIV_NUMBER(business_country, uint16_t),
    KIV_TEXT(business_company, 81),
    KIV_TEXT(business_title, 81),
    KIV_NUMBER(business_department, uint32_t),
    KIV_TEXT(business_phone, 41),
    KIV_TEXT(business_fax, 41),
    KIV_TEXT(business_pager, 41),
    KIV_NUMBER(business_zip, uint32_t),
    KIV_TEXT(business_web, 511),
    KIV_TEXT(notes, 941),
    KIV_TEXT(home_address, 121),
    KIV_TEXT(home_city, 101),
    KIV_TEXT(home_state, 11),
    KIV_NUMBER(home_country, uint16_t),
    KIV_TEXT(home_phone, 41),
    KIV_TEXT(home_fax, 41),
    KIV_TEXT(home_cell, 41),
    KIV_NUMBER(home_zip, uint32_t),
    KIV_TEXT(home_web, 511),
    KIV_TIME(notes_update),
    KIV_NUMBER(age, uint16_t),
    KIV_NUMBER(birth_day, uint8_t),
    KIV_NUMBER(birth_month, uint8_t),
    KIV_NUMBER(birth_year, uint16_t),
};

namespace {

int Slot(const char* name)
{
    for (int i = 0; i < BC_USER_COLUMN_COUNT; ++i)
        if (strcmp(g_userColumns[i].name, name) == 0)
            return i;
    // No slot has this number. The callers put the result straight into their lists, where it
    // would index before the table, so each name they pass must be spelled exactly as in the
    // table.
    return -1;
}

} // namespace

// The end is exclusive: 0 and 3 give slots 0, 1 and 2, and an empty or reversed range gives none.
// The bounds are not compared with the table, so they must lie within 0 to BC_USER_COLUMN_COUNT.
std::vector<int> UserColumnSlots(int from, int to)
{
    std::vector<int> slots;
    for (int i = from; i < to; ++i)
        slots.push_back(i);
    return slots;
}

// With uin the result is 0, 6, 7, 8, 9, and without it 6, 7, 8, 9. Code that reads the columns by
// position must allow for that shift.
std::vector<int> UserNameSlots(bool withUin)
{
    std::vector<int> slots;
    if (withUin)
        slots.push_back(0);
    for (const char* name : {"nickname", "firstname", "lastname", "email"})
        slots.push_back(Slot(name));
    return slots;
}

std::vector<int> UserWrittenSlots()
{
    std::vector<int> slots;
    // Four of the table's columns are left out: uin, ip, lastlogin and notes_update. A new column
    // in the table is therefore not written until its name is added here as well.
    for (const char* name : {"canbroadcast",
                             "mustchangepass",
                             "disabled",
                             "nickname",
                             "firstname",
                             "lastname",
                             "email",
                             "authorize",
                             "gender",
                             "business_address",
                             "business_city",
                             "business_state",
                             "business_country",
                             "business_company",
                             "business_title",
                             "business_department",
                             "business_phone",
                             "business_fax",
                             "business_pager",
                             "business_zip",
                             "business_web",
                             "notes",
                             "home_address",
                             "home_city",
                             "home_state",
                             "home_country",
                             "home_phone",
                             "home_fax",
                             "home_cell",
                             "home_zip",
                             "home_web",
                             "age",
                             "birth_day",
                             "birth_month",
                             "birth_year"})
        slots.push_back(Slot(name));
    return slots;
}

std::string UserColumnList(const std::vector<int>& slots)
{
    std::string list;
    // The names follow the order of the vector, not of the table: slots 6 and 0 give
    // "nickname,uin". Values bound to the statement must go through the same vector in the same
    // order.
    for (size_t i = 0; i < slots.size(); ++i)
        list += std::string(i ? "," : "") + g_userColumns[slots[i]].name;
    return list;
}

const char* FindOverlongUserField(const BCUserRecord& record)
{
    // Walks the whole table, so the first misfit in table order is reported, even in a column that
    // the caller does not intend to write.
    for (const BCUserColumn& c : g_userColumns) {
        if (!c.text)
            continue;
        const char* text = record.*c.field;
        // The smaller of the schema width and the buffer without its NUL. For a size of 41, a
        // width of 30 allows 30 bytes, while a width of 41 or 50 allows 40.
        const size_t limit = size_t(c.width < c.size ? c.width : c.size - 1);
        // The fields are pointers and may be null, which counts as fitting.
        if (text && strlen(text) > limit)
            return c.name;
    }
    return nullptr;
}
