// The part of a user's record that the on-line list shows: the UIN and
// the names the database gives for it.
#pragma once
#include "Framework.h"
#include <cstdint>

struct BCUserRecord {
    explicit BCUserRecord(uint32_t number = 0) : uin(number) {}
    uint32_t uin;
    CString nickname, firstName, lastName, email;
    // What the list shows before the names are known: the UIN in decimal.
    CString DisplayText() const
    {
        CString text;
        text.Format("%u", uin);
        return text;
    }
};
