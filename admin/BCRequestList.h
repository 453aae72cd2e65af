// The list of waiting registration requests: nickname, e-mail, the day of
// the request and the first line of its reason; a header click sorts.
#pragma once
#include "BCAdminListCtrl.h"

class BCUserRecord;

class BCRequestList : public BCAdminListCtrl {
public:
    // The four columns as fractions of the client width.
    void CreateColumns();
    void AddRequest(BCUserRecord* request);
    CString GetCellText(void* object, int column) override;
    // Ascending by the column: texts byte-wise with nulls last, dates by day.
    void SortByColumn(int column);
    static int CompareRequests(const BCUserRecord* a, const BCUserRecord* b, int column);
};

// The text rule of read-only fields: "N\A" for none, "Not Entered" for empty.
CString ReadOnlyText(const char* text);
