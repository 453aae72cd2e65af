// How the pages open the user account sheet: the record it shows and the
// way it was opened; the sheet puts in its own record when it fetched one.
#pragma once
#include "Framework.h"
#include <cstdint>

class BCUserRecord;

struct BCSheetOpening {
    BCUserRecord* record = nullptr; // the opener's; afterwards the sheet's record
    bool existing = false;          // an update on OK, else an insert
    bool keepOpen = false;          // after an insert, prepare the next new user
    uint32_t fetchUin = 0;          // the user whose full record the sheet asks for
    bool editable = true;
};

// The sheet's modal run: IDOK, IDCANCEL or another end.
using BCAccountSheetRunner = INT_PTR (*)(BCSheetOpening& opening, CWnd* parent);
// Set by the sheet's code when it is linked; tests put in stand-ins.
extern BCAccountSheetRunner g_accountSheetRunner;

// Runs the sheet; IDCANCEL, with the record untouched, when there is none.
INT_PTR OpenAccountSheet(BCSheetOpening& opening, CWnd* parent);
