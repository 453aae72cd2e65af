// Direct SQL for test set-up and checks.
#pragma once
#include "OdbcSupport.h"
#include <string>

// Runs one statement; on failure returns false with the diagnostic in error.
bool ExecSql(const OdbcConnection& connection, const std::string& sql, std::string* error = nullptr);
// The first column of the first row as a number ("select count(*) ..."); -1
// when the query fails or returns no row.
long QueryNumber(const OdbcConnection& connection, const std::string& sql);
