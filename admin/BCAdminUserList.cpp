// Cells, replacement and sort order of the user list.
#include "BCAdminUserList.h"
#include "BCUserRecord.h"

namespace {

// Supplies the cell texts, row replacement and sorting for a list whose rows carry user record
// pointers as item data. Cells and comparisons read a column through the same function, so text
// columns sort by the stored text they show, while the UIN column sorts by number. Replacement
// swaps the pointers in place and deletes a record once no row refers to it, because the rows own
// their records.
const char* Text(const BCUserRecord* r, int column)
{
    switch (column) {
    case 0:
        return r->uin_text;
    case 1:
        return r->nickname;
    case 2:
        return r->firstname;
    case 3:
        return r->lastname;
    default:
        return r->email;
    }
}

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM column)
{
    return BCAdminUserList::CompareUsers(reinterpret_cast<BCUserRecord*>(a), reinterpret_cast<BCUserRecord*>(b),
                                         int(column));
}

} // namespace

void BCAdminUserList::CreateColumns()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int uin = w * 16 / 100, nick = w * 18 / 100, first = w * 16 / 100, last = w * 16 / 100;
    AddColumn("UIN", LVCFMT_LEFT, uin);
    AddColumn("Nick Name", LVCFMT_LEFT, nick);
    AddColumn("First", LVCFMT_LEFT, first);
    AddColumn("Last", LVCFMT_LEFT, last);
    // The last column takes what the integer divisions leave, so the widths add up exactly: at 501
    // pixels the first four get 80, 90, 80 and 80, and this one gets 171.
    AddColumn("Email", LVCFMT_LEFT, w - uin - nick - first - last);
}

CString BCAdminUserList::GetCellText(void* object, int column)
{
    const char* text = Text(static_cast<const BCUserRecord*>(object), column);
    return text ? CString(text) : CString("N\\A");
}

void BCAdminUserList::ReplaceRecord(BCUserRecord* record)
{
    bool shownNow = false;
    for (int row = 0; row < GetItemCount(); ++row) {
        auto* old = reinterpret_cast<BCUserRecord*>(GetItemData(row));
        // A row that already holds this very pointer stays as it is, but it counts as an owner, so
        // the record is not deleted at the end.
        if (old == record || old->uin != record->uin) {
            shownNow = shownNow || old == record;
            continue;
        }
        SetItemData(row, DWORD_PTR(record));
        RedrawItems(row, row);
        shownNow = true;
        // Another row may still show the old record.
        bool elsewhere = false;
        // Rows above that held the old pointer have already been switched, so only the rows below
        // need a look.
        for (int other = row + 1; other < GetItemCount() && !elsewhere; ++other)
            elsewhere = reinterpret_cast<BCUserRecord*>(GetItemData(other)) == old;
        if (!elsewhere)
            delete old;
    }
    // A record no row takes has no owner left.
    if (!shownNow)
        delete record;
}

bool BCAdminUserList::RemoveByUin(uint32_t uin)
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (reinterpret_cast<BCUserRecord*>(GetItemData(row))->uin == uin) {
            DeleteRow(row);
            return true;
        }
    return false;
}

BCUserRecord* BCAdminUserList::GetSelected() const { return static_cast<BCUserRecord*>(GetSelectedObject()); }

int BCAdminUserList::CompareUsers(const BCUserRecord* a, const BCUserRecord* b, int column)
{
    // Compared as numbers, 9 comes before 10; as texts it would come after.
    if (column == 0)
        return a->uin < b->uin ? -1 : 1; // two rows are never equal
    return CompareListTexts(Text(a, column), Text(b, column));
}

void BCAdminUserList::SortByColumn(int column) { SortItems(CompareRows, DWORD_PTR(column)); }

void BCAdminUserList::DeleteRowObject(void* object) { delete static_cast<BCUserRecord*>(object); }
