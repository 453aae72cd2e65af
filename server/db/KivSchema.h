// The four tables of the user database and their indexes, written once.
// The set-up tool, the tests and the administration program create them from
// here, with the type names that the connected driver reports.
#pragma once
#include <windows.h>
#include <sql.h>
#include <sqlext.h>
#include <cstddef>
#include <string>

// The password column holds a digest text (see PasswordDigest.h).
constexpr int KIV_PASSWORD_WIDTH = 128;
// The size of one stored text part: long varchar columns, where the driver's
// long type takes a length.
constexpr int KIV_LONG_TEXT_WIDTH = 470;

struct KivColumn {
    const char* name;
    SQLSMALLINT type; // SQL_INTEGER, SQL_VARCHAR or SQL_LONGVARCHAR
    int width;        // the length of a text column; integers carry none
};

struct KivTable {
    const char* name;
    const KivColumn* columns;
    size_t count;
};

struct KivIndex {
    const char* name;
    const char* table;
    const char* column;
    bool unique;
};

// In the order in which they are created.
constexpr size_t KIV_TABLE_COUNT = 4;
constexpr size_t KIV_INDEX_COUNT = 8;
extern const KivTable g_kivTables[KIV_TABLE_COUNT];
extern const KivIndex g_kivIndexes[KIV_INDEX_COUNT];

const KivTable* FindKivTable(const char* name);

// The driver's name for a column type, and whether that type takes a length
// in parentheses (its type information lists creation parameters).
struct KivTypeName {
    std::string name;
    bool takesLength = false;
};

struct KivTypeNames {
    KivTypeName integer, varchar, longVarchar;
    const KivTypeName& For(SQLSMALLINT type) const;
};

// "create table kivusers_tb (uin integer,...,password varchar(128),...)"
std::string BuildCreateTable(const KivTable& table, const KivTypeNames& types);
// "create unique index kivusers_uin_idx on kivusers_tb(uin)"
std::string BuildCreateIndex(const KivIndex& index);
