// Ids of the test program's own resources.
#pragma once
#define IDS_TEST_FIELD 100
#define IDS_TEST_QUESTION 101
#define IDS_TEST_CAPTION 102
#define IDB_TEST_STRIP 200
#define IDB_MISSING 201
