// Columns, types, widths and indexes of kivusers_tb, kivmsgs_tb,
// kivservermsg_tb and kivdisable_tb, and the statements that create them.
#include "KivSchema.h"
#include "PasswordDigest.h"
#include <cstring>

// Holds the schema as constant data and turns it into SQL text. The column arrays feed
// g_kivTables, and g_kivIndexes refers to those tables by name. BuildCreateTable walks a table's
// columns and asks KivTypeNames::For for the driver's name of each type, while BuildCreateIndex
// needs no type names. Nothing here touches a connection; the caller executes the returned text.
static_assert(PASSWORD_DIGEST_SIZE == KIV_PASSWORD_WIDTH + 1, "the password column holds a whole digest text");

namespace {

// These short names work inside this namespace; at global scope INT would be ambiguous with the
// Windows type of the same name.
constexpr SQLSMALLINT INT = SQL_INTEGER;
// Windows also defines TEXT as a macro with an argument. It stays unexpanded here as long as no
// opening parenthesis follows the name.
constexpr SQLSMALLINT TEXT = SQL_VARCHAR;
constexpr SQLSMALLINT LONG_TEXT = SQL_LONGVARCHAR;

// The array order is the column order of the created table. The create statement carries no NOT
// NULL or default, so an insert that names a few columns, as AddKivUser does, leaves the others
// NULL.
const KivColumn kUserColumns[] = {
    {"uin", INT, 0},
    {"ip", INT, 0},
    {"canbroadcast", INT, 0},
    {"mustchangepass", INT, 0},
    {"disabled", INT, 0},
    {"lastlogin", INT, 0},
    {"createdate", INT, 0},
    {"password", TEXT, KIV_PASSWORD_WIDTH},
    {"nickname", TEXT, 20},
    {"firstname", TEXT, 20},
    {"lastname", TEXT, 20},
    {"email", TEXT, 60},
    {"authorize", INT, 0},
    {"gender", INT, 0},
    {"age", INT, 0},
    {"birth_day", INT, 0},
    {"birth_month", INT, 0},
    {"birth_year", INT, 0},
    {"business_address", TEXT, 60},
    {"business_city", TEXT, 50},
    {"business_state", TEXT, 5},
    {"business_country", INT, 0},
    {"business_company", TEXT, 40},
    {"business_title", TEXT, 40},
    {"business_department", INT, 0},
    {"business_phone", TEXT, 20},
    {"business_fax", TEXT, 20},
    {"business_pager", TEXT, 20},
    {"business_zip", INT, 0},
    {"business_web", TEXT, 255},
    {"notes", LONG_TEXT, KIV_LONG_TEXT_WIDTH},
    {"home_address", TEXT, 60},
    {"home_city", TEXT, 50},
    {"home_state", TEXT, 5},
    {"home_country", INT, 0},
    {"home_phone", TEXT, 20},
    {"home_fax", TEXT, 20},
    {"home_cell", TEXT, 20},
    {"home_zip", INT, 0},
    {"home_web", TEXT, 255},
    {"notes_update", INT, 0},
};

const KivColumn kMessageColumns[] = {
    {"touin", INT, 0},
    {"fromuin", INT, 0},
    {"message_date", INT, 0},
    {"message_size", INT, 0},
    {"message_part", INT, 0},
    {"message_type", INT, 0},
    {"message_body", LONG_TEXT, KIV_LONG_TEXT_WIDTH},
};

const KivColumn kServerMessageColumns[] = {
    {"fromuin", INT, 0},
    {"message_date", INT, 0},
    {"message_cat", INT, 0},
    {"message_size", INT, 0},
    {"message_part", INT, 0},
    {"message_type", INT, 0},
    {"message_body", LONG_TEXT, KIV_LONG_TEXT_WIDTH},
};

// The unique index on uin limits this table to one row per user.
const KivColumn kDisableColumns[] = {
    {"uin", INT, 0},
    {"message", LONG_TEXT, KIV_LONG_TEXT_WIDTH},
};

// N is deduced from the array, so the count follows when a column is added or removed. The table
// keeps a pointer to the array, which must therefore have static lifetime.
template <size_t N>
constexpr KivTable Table(const char* name, const KivColumn (&columns)[N])
{
    return {name, columns, N};
}

} // namespace

// KIV_TABLE_COUNT must change together with this list: too many entries do not compile, and too
// few leave an entry with a null name, which FindKivTable would hand to strcmp.
const KivTable g_kivTables[KIV_TABLE_COUNT] = {
    Table("kivusers_tb", kUserColumns),
    Table("kivmsgs_tb", kMessageColumns),
    Table("kivservermsg_tb", kServerMessageColumns),
    Table("kivdisable_tb", kDisableColumns),
};

// Each index covers one column. The unique ones also guard inserts: a second row with the same uin
// fails in the database even if an earlier lookup did not see the first.
const KivIndex g_kivIndexes[KIV_INDEX_COUNT] = {
    {"kivusers_uin_idx", "kivusers_tb", "uin", true},
    {"kivmsgs_date_idx", "kivmsgs_tb", "message_date", false},
    {"kivmsgs_part_idx", "kivmsgs_tb", "message_part", false},
    {"kivmsgs_uin_idx", "kivmsgs_tb", "touin", false},
    {"kivservermsg_part_idx", "kivservermsg_tb", "message_part", false},
    {"kivservermsg_date_idx", "kivservermsg_tb", "message_date", false},
    {"kivservermsg_cat_idx", "kivservermsg_tb", "message_cat", false},
    {"kivdisable_uin_idx", "kivdisable_tb", "uin", true},
};

// The comparison is case-sensitive, and a null name matches nothing. The result points into
// g_kivTables and is not to be freed.
const KivTable* FindKivTable(const char* name)
{
    for (const KivTable& table : g_kivTables)
        if (name && strcmp(table.name, name) == 0)
            return &table;
    return nullptr;
}

const KivTypeName& KivTypeNames::For(SQLSMALLINT type) const
{
    if (type == SQL_VARCHAR)
        return varchar;
    if (type == SQL_LONGVARCHAR)
        return longVarchar;
    // Any type other than the two text types ends up here, so a new column type needs its own
    // branch. The reference lives as long as this object.
    return integer;
}

// With the type names "integer" and "text", neither taking a length, kivdisable_tb gives "create
// table kivdisable_tb (uin integer,message text)".
std::string BuildCreateTable(const KivTable& table, const KivTypeNames& types)
{
    std::string sql = "create table ";
    sql += table.name;
    sql += " (";
    for (size_t i = 0; i < table.count; ++i) {
        const KivColumn& column = table.columns[i];
        const KivTypeName& type = types.For(column.type);
        if (i)
            sql += ',';
        sql += column.name;
        sql += ' ';
        sql += type.name;
        // Both tests are needed: a text type may take no length, and an integer column has width
        // 0, which must not become "(0)".
        if (type.takesLength && column.width > 0)
            sql += "(" + std::to_string(column.width) + ")";
    }
    sql += ')';
    return sql;
}

// Names go in unquoted, so they must be plain identifiers. The non-unique form reads "create index
// kivmsgs_uin_idx on kivmsgs_tb(touin)".
std::string BuildCreateIndex(const KivIndex& index)
{
    std::string sql = index.unique ? "create unique index " : "create index ";
    sql += index.name;
    sql += " on ";
    sql += index.table;
    sql += '(';
    sql += index.column;
    sql += ')';
    return sql;
}
