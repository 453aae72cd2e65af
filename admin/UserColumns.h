// The users table's columns as the database worker binds them to a
// record's fields, in the order of the full search's select list. The
// password column is not among them: no select reads it, and only the
// insert writes it, as a digest.
#pragma once
#include <windows.h>
#include <sql.h>
#include <cstdint>
#include <string>
#include <vector>

class BCUserRecord;

struct BCUserColumn {
    const char* name;
    bool text;
    int size;            // a text's buffer, NUL included
    int width;           // a text column's length in the schema
    SQLSMALLINT sqlType; // of a text parameter
    char* BCUserRecord::*field;
    int32_t (*get)(const BCUserRecord&);
    void (*set)(BCUserRecord&, int32_t);
};

constexpr int BC_USER_COLUMN_COUNT = 39;
extern const BCUserColumn g_userColumns[BC_USER_COLUMN_COUNT];

// Slots from..to-1.
std::vector<int> UserColumnSlots(int from, int to);
// nickname, firstname, lastname, email; withUin puts uin first.
std::vector<int> UserNameSlots(bool withUin);
// What the update sets and the insert writes after uin and password.
std::vector<int> UserWrittenSlots();
// "uin,ip,..." of the slots.
std::string UserColumnList(const std::vector<int>& slots);
// The first text column the record's value would not fit; null when all fit.
const char* FindOverlongUserField(const BCUserRecord& record);
