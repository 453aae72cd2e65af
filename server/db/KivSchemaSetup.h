// Prepares a database for the server on an open connection: creates the
// tables and indexes that are missing (existing ones are left alone) and adds
// users with a password digest. Each step is reported as one line.
#pragma once
#include "KivSchema.h"
#include "OdbcSupport.h"
#include <functional>
#include <string>

using KivSetupLog = std::function<void(const std::string& line)>;

// The driver's names for the three column types, from its type information.
int GetKivTypeNames(const OdbcConnection& connection, KivTypeNames& names, std::string* error);

// 1 when every table and index stands afterwards; 0 at the first failure.
int CreateKivSchema(const OdbcConnection& connection, const KivSetupLog& log);

// Whether the table (or an index on it) exists, as the connection sees it.
// The names are the schema's own; they are written into the statement.
int KivTableExists(const OdbcConnection& connection, const char* table);
int KivIndexExists(const OdbcConnection& connection, const char* table, const char* index);

enum KivAddUserResult { KIV_USER_FAILED = 0, KIV_USER_ADDED = 1, KIV_USER_EXISTS = 2 };

// UINs that a user may have.
constexpr long KIV_MIN_UIN = 1001;
constexpr long KIV_MAX_UIN = 2147483646;

// Adds an enabled user who may be added by anyone, with the digest of
// password and the current time as creation date; an existing UIN is left
// unchanged. error gets the reason of a failure.
KivAddUserResult AddKivUser(const OdbcConnection& connection, long uin, const char* password, std::string* error);
