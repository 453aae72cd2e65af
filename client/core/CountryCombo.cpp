// The country table offered in combo boxes.
#include "CountryCombo.h"
#include "CountryTable.h"

// Fills a combo box from the country table and finds an item again by the code stored as its data.
void FillCountryCombo(HWND combo)
{
    for (const BCCountry& c : CountryTable) {
        // Index -1 appends without sorting, even in a sorted combo, which keeps table order.
        LRESULT i = SendMessageA(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(c.name));
        if (i >= 0)
            SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(c.code));
    }
}

int SelectComboByData(HWND combo, int value)
{
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (int16_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)) == int16_t(value))
            return int(i);
    return 0;
}
