// Texts, log names and bindings of the prepared statements.
#include "BCDbStatements.h"
#include <cstring>
#include <initializer_list>

namespace {

// Describes an int32_t member by its place in BCDbBuffers rather than by a pointer, so one table
// serves each connection's own buffers: the member's address is the start of those buffers plus
// the offset. uin, the first member, gives offset 0 and size 4; ip gives 4 and 4.
#define INT_FIELD(m)                                                                                                   \
    BCDbField { BC_FIELD_INT, offsetof(BCDbBuffers, m), sizeof(BCDbBuffers::m) }
// The size is that of the whole array, its NUL included: nickname[41] gives 41, room for 40
// characters. Taking it from the member keeps the table right when an array in BCDbBuffers is
// resized, but the member has to stay an array, since sizeof a pointer would give the pointer's
// size.
#define TEXT_FIELD(m)                                                                                                  \
    BCDbField { BC_FIELD_TEXT, offsetof(BCDbBuffers, m), sizeof(BCDbBuffers::m) }
// Measured like TEXT_FIELD; only the kind differs, so that whoever binds the field can tell it
// from an ordinary text. The table uses it for notes, message_body and message, arrays of 941, 901
// and 901 bytes.
#define LONG_FIELD(m)                                                                                                  \
    BCDbField { BC_FIELD_LONG_TEXT, offsetof(BCDbBuffers, m), sizeof(BCDbBuffers::m) }

// Packs one statement into the fixed arrays of BCStatementDef, so a list must fit BC_MAX_PARAMS
// (16) or BC_MAX_COLUMNS (32). The longest lists here are the 14 parameters of "Update User Home"
// and the 31 columns of "Get Full Info", which leaves room for one more column before
// BC_MAX_COLUMNS must grow.
BCStatementDef Define(const char* initName, const char* execName, const char* text,
                      std::initializer_list<BCDbField> params, std::initializer_list<BCDbField> columns)
{
    // The zeroed counts are the indexes the loops below start from, and the entries past the lists
    // stay zero.
    BCStatementDef def = {};
    def.initName = initName;
    def.execName = execName;
    def.text = text;
    // Keeps the order of the list, which has to be the order of the question marks in the text.
    // For "Update Last Login" lastlogin goes to params[0], ip to params[1] and uin to params[2],
    // and paramCount ends at 3. The fields are copied because the list's own storage is gone once
    // the entry is built.
    for (const BCDbField& f : params)
        def.params[def.paramCount++] = f;
    // Columns follow the select list the same way; a delete, update or insert passes an empty list
    // and keeps columnCount at 0.
    for (const BCDbField& f : columns)
        def.columns[def.columnCount++] = f;
    // The names and the text are stored as pointers, not copied, so they must last as long as the
    // table, as the literals below do.
    return def;
}

// Indexed by BCStatementId: entries must stand in the enum's order, and a new statement goes into
// both at the same place. The compiler rejects an entry too many but not two swapped ones.
// Statements share buffers by name, so a row fetched by "Get Msg" replaces message_date and the
// rest. The server-message query therefore takes its limits from query_date and query_cat, which
// no row overwrites; with 100 and 3 it returns rows dated 101 or later, in category 0 or 3, not
// sent by uin. "Latest Msg Date" yields one row even without messages, its value then NULL.
const BCStatementDef kStatements[BC_STMT_PREPARED_COUNT] = {
    Define("Init Delete User", "Delete User", "delete from kivusers_tb where uin = ?", {INT_FIELD(uin)}, {}),
    Define("Init Delete Disable Msg", nullptr, "delete from kivdisable_tb where uin = ?", {INT_FIELD(uin)}, {}),
    Define("Init Check Hello", nullptr,
           "select password, canbroadcast, mustchangepass, disabled, business_department from kivusers_tb "
           "where uin = ?",
           {INT_FIELD(uin)},
           {TEXT_FIELD(password), INT_FIELD(canbroadcast), INT_FIELD(mustchangepass), INT_FIELD(disabled),
            INT_FIELD(business_department)}),
    Define("Init Update Last Login", "Update Last Login", "update kivusers_tb set lastlogin = ?, ip = ? where uin = ?",
           {INT_FIELD(lastlogin), INT_FIELD(ip), INT_FIELD(uin)}, {}),
    Define("Init Get Disable Msg", "Get Disable Msg", "select message from kivdisable_tb where uin = ?",
           {INT_FIELD(uin)}, {LONG_FIELD(message)}),
    Define("Init Update Pass", "Update Pass", "update kivusers_tb set password = ?, mustchangepass = 0 where uin = ?",
           {TEXT_FIELD(password), INT_FIELD(uin)}, {}),
    Define("Init Update User Info", "Update User Info",
           "update kivusers_tb set nickname = ?, firstname = ?, lastname = ?, email = ? where uin = ?",
           {TEXT_FIELD(nickname), TEXT_FIELD(firstname), TEXT_FIELD(lastname), TEXT_FIELD(email), INT_FIELD(uin)}, {}),
    Define("Init Update User Business", "Update User Business",
           "update kivusers_tb set business_address = ?, business_city = ?, business_state = ?, "
           "business_country = ?, business_company = ?, business_title = ?, business_department = ?, "
           "business_phone = ?, business_fax = ?, business_pager = ?, business_zip = ? where uin = ?",
           {TEXT_FIELD(business_address), TEXT_FIELD(business_city), TEXT_FIELD(business_state),
            INT_FIELD(business_country), TEXT_FIELD(business_company), TEXT_FIELD(business_title),
            INT_FIELD(business_department), TEXT_FIELD(business_phone), TEXT_FIELD(business_fax),
            TEXT_FIELD(business_pager), INT_FIELD(business_zip), INT_FIELD(uin)},
           {}),
    Define("Init Update Business Web", "Update Business Web", "update kivusers_tb set business_web = ? where uin = ?",
           {TEXT_FIELD(business_web), INT_FIELD(uin)}, {}),
    Define("Init Update User Notes", "Update User Notes",
           "update kivusers_tb set notes = ?, notes_update = ? where uin = ?",
           {LONG_FIELD(notes), INT_FIELD(notes_update), INT_FIELD(uin)}, {}),
    Define("Init Update User Home", "Update User Home",
           "update kivusers_tb set home_address = ?, home_city = ?, home_state = ?, home_country = ?, "
           "home_phone = ?, home_fax = ?, home_cell = ?, home_zip = ?, gender = ?, age = ?, birth_day = ?, "
           "birth_month = ?, birth_year = ? where uin = ?",
           {TEXT_FIELD(home_address), TEXT_FIELD(home_city), TEXT_FIELD(home_state), INT_FIELD(home_country),
            TEXT_FIELD(home_phone), TEXT_FIELD(home_fax), TEXT_FIELD(home_cell), INT_FIELD(home_zip), INT_FIELD(gender),
            INT_FIELD(age), INT_FIELD(birth_day), INT_FIELD(birth_month), INT_FIELD(birth_year), INT_FIELD(uin)},
           {}),
    Define("Init Update Home Web", "Update Home Web", "update kivusers_tb set home_web = ? where uin = ?",
           {TEXT_FIELD(home_web), INT_FIELD(uin)}, {}),
    Define("Init Update Authorize", "Update Authorize", "update kivusers_tb set authorize = ? where uin = ?",
           {INT_FIELD(authorize), INT_FIELD(uin)}, {}),
    // By date first: a batch is then the oldest messages, and a confirmation
    // up to the newest date it carried deletes only what was sent.
    Define("Init Get Msg", "Get Msg",
           "select fromuin, message_date, message_type, message_size, message_part, message_body from kivmsgs_tb "
           "where touin = ? order by message_date, fromuin, message_part",
           {INT_FIELD(uin)},
           {INT_FIELD(fromuin), INT_FIELD(message_date), INT_FIELD(message_type), INT_FIELD(message_size),
            INT_FIELD(message_part), LONG_FIELD(message_body)}),
    Define("Init Add Msg", "Add Msg",
           "insert into kivmsgs_tb (touin, fromuin, message_date, message_size, message_part, message_type, "
           "message_body) values (?, ?, ?, ?, ?, ?, ?)",
           {INT_FIELD(touin), INT_FIELD(fromuin), INT_FIELD(message_date), INT_FIELD(message_size),
            INT_FIELD(message_part), INT_FIELD(message_type), LONG_FIELD(message_body)},
           {}),
    Define("Init Add Server Msg", "Add Server Msg",
           "insert into kivservermsg_tb (fromuin, message_date, message_type, message_cat, message_size, "
           "message_part, message_body) values (?, ?, ?, ?, ?, ?, ?)",
           {INT_FIELD(fromuin), INT_FIELD(message_date), INT_FIELD(message_type), INT_FIELD(message_cat),
            INT_FIELD(message_size), INT_FIELD(message_part), LONG_FIELD(message_body)},
           {}),
    Define("Init Ger Server Msg", "Get Server Msg",
           "select fromuin, message_date, message_type, message_cat, message_size, message_part, message_body "
           "from kivservermsg_tb where message_date > ? and (message_cat = 0 or message_cat = ?) and fromuin <> ? "
           "order by message_date, fromuin, message_part",
           {INT_FIELD(query_date), INT_FIELD(query_cat), INT_FIELD(uin)},
           {INT_FIELD(fromuin), INT_FIELD(message_date), INT_FIELD(message_type), INT_FIELD(message_cat),
            INT_FIELD(message_size), INT_FIELD(message_part), LONG_FIELD(message_body)}),
    Define("Init Del Server Msg", nullptr, "delete from kivservermsg_tb where fromuin = ?", {INT_FIELD(uin)}, {}),
    Define("Init Delete Msg", nullptr, "delete from kivmsgs_tb where touin = ?", {INT_FIELD(uin)}, {}),
    Define("Init Delete Some Msg", "Delete Some Msg", "delete from kivmsgs_tb where touin = ? and message_date <= ?",
           {INT_FIELD(uin), INT_FIELD(query_date)}, {}),
    Define("Init Get Full Info", "Get Full Info",
           "select nickname, firstname, lastname, email, authorize, gender, business_address, business_city, "
           "business_state, business_country, business_company, business_title, business_department, "
           "business_phone, business_fax, business_pager, business_zip, business_web, home_address, home_city, "
           "home_state, home_country, home_phone, home_fax, home_cell, home_zip, home_web, age, birth_day, "
           "birth_month, birth_year from kivusers_tb where uin = ?",
           {INT_FIELD(uin)}, {TEXT_FIELD(nickname),           TEXT_FIELD(firstname),
                              TEXT_FIELD(lastname),           TEXT_FIELD(email),
                              INT_FIELD(authorize),           INT_FIELD(gender),
                              TEXT_FIELD(business_address),   TEXT_FIELD(business_city),
                              TEXT_FIELD(business_state),     INT_FIELD(business_country),
                              TEXT_FIELD(business_company),   TEXT_FIELD(business_title),
                              INT_FIELD(business_department), TEXT_FIELD(business_phone),
                              TEXT_FIELD(business_fax),       TEXT_FIELD(business_pager),
                              INT_FIELD(business_zip),        TEXT_FIELD(business_web),
                              TEXT_FIELD(home_address),       TEXT_FIELD(home_city),
                              TEXT_FIELD(home_state),         INT_FIELD(home_country),
                              TEXT_FIELD(home_phone),         TEXT_FIELD(home_fax),
                              TEXT_FIELD(home_cell),          INT_FIELD(home_zip),
                              TEXT_FIELD(home_web),           INT_FIELD(age),
                              INT_FIELD(birth_day),           INT_FIELD(birth_month),
                              INT_FIELD(birth_year)}),
    Define(
        "Init Get Info", "Get Info",
        "select nickname, firstname, lastname, email, authorize from kivusers_tb where uin = ?", {INT_FIELD(uin)},
        {TEXT_FIELD(nickname), TEXT_FIELD(firstname), TEXT_FIELD(lastname), TEXT_FIELD(email), INT_FIELD(authorize)}),
    Define("Init Get Notes", "Get Notes", "select notes, notes_update, lastlogin, ip from kivusers_tb where uin = ?",
           {INT_FIELD(uin)}, {LONG_FIELD(notes), INT_FIELD(notes_update), INT_FIELD(lastlogin), INT_FIELD(ip)}),
    Define("Init Check Pass", nullptr, "select password from kivusers_tb where uin = ?", {INT_FIELD(uin)},
           {TEXT_FIELD(password)}),
    // Keeps each recipient's message dates distinct.
    Define("Init Latest Msg Date", "Latest Msg Date", "select max(message_date) from kivmsgs_tb where touin = ?",
           {INT_FIELD(touin)}, {INT_FIELD(latest_date)}),
};

} // namespace

// id must lie below BC_STMT_PREPARED_COUNT: BC_STMT_SEARCH equals that count (25) and so has no
// entry, its text being built per search. The reference is to the shared constant table, not to a
// copy.
const BCStatementDef& GetStatementDef(int id) { return kStatements[id]; }

// Finds the table in the schema, then searches its columns one after another. An unknown table and
// an unknown column both give 0, so a caller can't tell a misspelt name from a column without a
// width.
int GetColumnWidth(const char* table, const char* column)
{
    // A table name the schema doesn't know ends here, before t is used below.
    const KivTable* t = FindKivTable(table);
    if (!t)
        return 0;
    // The comparison is exact, case included: "Notes" would not find a column named "notes".
    for (size_t i = 0; i < t->count; ++i)
        if (strcmp(t->columns[i].name, column) == 0)
            return t->columns[i].width;
    return 0;
}
