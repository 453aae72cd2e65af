// The country table in combo boxes: filled in table order, items found by
// their country code.
#pragma once
#include <windows.h>

// Every row in table order, the empty first one too, with the code as data.
void FillCountryCombo(HWND combo);
// The first item whose data, as a 16-bit signed value, equals the value; 0 if none.
int SelectComboByData(HWND combo, int value);
