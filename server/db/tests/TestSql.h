// Numbers read back by tests.
#pragma once
#include "OdbcSupport.h"
#include <string>

// The first column of the first row as a number ("select count(*) ..."); -1
// when the query fails or returns no row.
long QueryNumber(const OdbcConnection& connection, const std::string& sql);
