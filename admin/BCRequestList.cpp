// Cells and sort order of the request list.
#include "BCRequestList.h"
#include "BCUserRecord.h"
#include <cstring>
#include <ctime>

namespace {

// The request's day in local time, as a number that orders days.
long LocalDay(const BCUserRecord* r)
{
    time_t t = time_t(r->request_date.GetTime());
    tm local = {};
    if (localtime_s(&local, &t) != 0)
        return 0;
    // 400 is more than the highest tm_yday, 365, so years never overlap: 31 December 2023 gives
    // 123 * 400 + 364 = 49564 and 1 January 2024 gives 124 * 400 + 0 = 49600. Gaps do not matter,
    // as the number is only compared.
    return long(local.tm_year) * 400 + local.tm_yday;
}

const char* Text(const BCUserRecord* r, int column)
{
    // Column 2, the date, must not come here: it would yield the reason. Both callers deal with it
    // first.
    return column == 0 ? r->nickname : column == 1 ? r->email : r->reason;
}

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM column)
{
    // The list control passes the data of two rows, which are record pointers, and the column
    // given to SortItems.
    return BCRequestList::CompareRequests(reinterpret_cast<BCUserRecord*>(a), reinterpret_cast<BCUserRecord*>(b),
                                          int(column));
}

} // namespace

CString ReadOnlyText(const char* text)
{
    if (!text)
        return "N\\A";
    return *text ? CString(text) : CString("Not Entered");
}

void BCRequestList::CreateColumns()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    // The divisions round down and the last column takes the rest, so the widths add up to the
    // client width: 503 gives 80, 90, 80 and 253.
    const int nick = w * 16 / 100, mail = w * 18 / 100, date = w * 16 / 100;
    AddColumn("Nick Name", LVCFMT_LEFT, nick);
    AddColumn("Email", LVCFMT_LEFT, mail);
    AddColumn("Date", LVCFMT_LEFT, date);
    AddColumn("Reason", LVCFMT_LEFT, w - nick - mail - date);
}

void BCRequestList::AddRequest(BCUserRecord* request) { InsertListRow(*this, request); }

CString BCRequestList::GetCellText(void* object, int column)
{
    const BCUserRecord* r = static_cast<const BCUserRecord*>(object);
    if (column == 2) {
        time_t t = time_t(r->request_date.GetTime());
        tm local = {};
        if (localtime_s(&local, &t) != 0)
            return "";
        SYSTEMTIME day = {};
        // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1.
        day.wYear = WORD(local.tm_year + 1900);
        day.wMonth = WORD(local.tm_mon + 1);
        day.wDay = WORD(local.tm_mday);
        char text[64] = {};
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, sizeof text);
        return text;
    }
    const char* text = Text(r, column);
    if (!text)
        return "N\\A";
    // Nickname and e-mail are shown whole; an empty one stays blank here, unlike in ReadOnlyText.
    if (column != 3)
        return text;
    // The reason's first line, at most 98 characters.
    size_t n = strcspn(text, "\r");
    if (n > 98)
        n = 98;
    return CString(text, int(n));
}

int BCRequestList::CompareRequests(const BCUserRecord* a, const BCUserRecord* b, int column)
{
    if (column == 2) {
        // Requests of the same local day compare as equal whatever their time, in line with the
        // cell, which shows the day only.
        const long da = LocalDay(a), db = LocalDay(b);
        return da < db ? -1 : da > db;
    }
    return CompareListTexts(Text(a, column), Text(b, column));
}

void BCRequestList::SortByColumn(int column) { SortItems(CompareRows, DWORD_PTR(column)); }
