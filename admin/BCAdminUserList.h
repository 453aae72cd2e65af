// The list of users found by a search: UIN, nick name, first and last name
// and e-mail; each row owns its user record, and a header click sorts.
#pragma once
#include "BCAdminListCtrl.h"
#include <cstdint>

class BCUserRecord;

class BCAdminUserList : public BCOwningListCtrl {
public:
    ~BCAdminUserList() override { DeleteAll(); }

    // The five columns as fractions of the client width.
    void CreateColumns();
    CString GetCellText(void* object, int column) override;
    void AddRecord(BCUserRecord* record) { AppendRow(record); }
    // Every row of the record's UIN shows the new record; the old one is deleted.
    void ReplaceRecord(BCUserRecord* record);
    // The first row of that UIN and its record; false when there is none.
    bool RemoveByUin(uint32_t uin);
    BCUserRecord* GetSelected() const;
    // Ascending by the column: UINs as numbers, texts byte-wise with nulls last.
    void SortByColumn(int column);
    static int CompareUsers(const BCUserRecord* a, const BCUserRecord* b, int column);

protected:
    void DeleteRowObject(void* object) override;
};
