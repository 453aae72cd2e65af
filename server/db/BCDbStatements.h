// The statements that every database thread prepares when it connects: their
// texts, the names their failures are logged under, and the thread's buffers
// that their parameters and result columns are bound to.
#pragma once
#include "KivSchema.h"
#include "PasswordDigest.h"
#include <cstddef>
#include <cstdint>

// Buffers shared by the statements, named after the columns they carry.
// Texts hold twice the column's width and a NUL.
struct BCDbBuffers {
    int32_t uin;
    int32_t ip;
    int32_t canbroadcast;
    int32_t mustchangepass;
    int32_t disabled;
    int32_t lastlogin;
    char password[PASSWORD_DIGEST_SIZE];
    char nickname[41];
    char firstname[41];
    char lastname[41];
    char email[121];
    int32_t authorize;
    int32_t gender;
    int32_t age;
    int32_t birth_day;
    int32_t birth_month;
    int32_t birth_year;
    char business_address[121];
    char business_city[101];
    char business_state[11];
    int32_t business_country;
    char business_company[81];
    char business_title[81];
    int32_t business_department;
    char business_phone[41];
    char business_fax[41];
    char business_pager[41];
    int32_t business_zip;
    char business_web[511];
    char notes[941];
    char home_address[121];
    char home_city[101];
    char home_state[11];
    int32_t home_country;
    char home_phone[41];
    char home_fax[41];
    char home_cell[41];
    int32_t home_zip;
    char home_web[511];
    int32_t notes_update;

    // Message rows (stored and server messages).
    int32_t touin;
    int32_t fromuin;
    int32_t message_date;
    int32_t message_size;
    int32_t message_part;
    int32_t message_type;
    int32_t message_cat;
    char message_body[901];
    // The server-message query's own date and category.
    int32_t query_date;
    int32_t query_cat;
    // The latest stored date of one recipient's messages.
    int32_t latest_date;
    char message[901];
};

enum BCStatementId {
    BC_STMT_DELETE_USER,
    BC_STMT_DELETE_DISABLE,
    BC_STMT_CHECK_HELLO,
    BC_STMT_UPDATE_LAST_LOGIN,
    BC_STMT_GET_DISABLE,
    BC_STMT_UPDATE_PASSWORD,
    BC_STMT_UPDATE_USER_INFO,
    BC_STMT_UPDATE_USER_BUSINESS,
    BC_STMT_UPDATE_BUSINESS_WEB,
    BC_STMT_UPDATE_USER_NOTES,
    BC_STMT_UPDATE_USER_HOME,
    BC_STMT_UPDATE_HOME_WEB,
    BC_STMT_UPDATE_AUTHORIZE,
    BC_STMT_GET_MESSAGES,
    BC_STMT_ADD_MESSAGE,
    BC_STMT_ADD_SERVER_MESSAGE,
    BC_STMT_GET_SERVER_MESSAGES,
    BC_STMT_DELETE_SERVER_MESSAGES,
    BC_STMT_DELETE_MESSAGES,
    BC_STMT_DELETE_SOME_MESSAGES,
    BC_STMT_GET_FULL_INFO,
    BC_STMT_GET_INFO,
    BC_STMT_GET_NOTES,
    BC_STMT_CHECK_PASSWORD,
    BC_STMT_LATEST_MESSAGE_DATE,
    BC_STMT_PREPARED_COUNT,
    // Built anew for each directory search; allocated without a text.
    BC_STMT_SEARCH = BC_STMT_PREPARED_COUNT,
    BC_STMT_HANDLES = 27,
};

enum BCDbFieldKind { BC_FIELD_INT, BC_FIELD_TEXT, BC_FIELD_LONG_TEXT };

struct BCDbField {
    BCDbFieldKind kind;
    size_t offset; // into BCDbBuffers
    size_t size;   // of the buffer
};

constexpr int BC_MAX_PARAMS = 16;
constexpr int BC_MAX_COLUMNS = 32;

struct BCStatementDef {
    const char* initName; // logged when preparing fails
    const char* execName; // logged when executing fails; null: not logged
    const char* text;
    BCDbField params[BC_MAX_PARAMS];
    int paramCount;
    BCDbField columns[BC_MAX_COLUMNS];
    int columnCount;
};

const BCStatementDef& GetStatementDef(int id);

// The width of a text column of the schema (0 when it has none).
int GetColumnWidth(const char* table, const char* column);
