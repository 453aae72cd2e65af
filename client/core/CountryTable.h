// The country table: telephone country codes (the countries that share
// code 1 with the USA have 101 to 123), names and time zones, with the
// combo-box helpers that offer it.
#pragma once
#include <windows.h>
#include <cstdint>

struct BCCountry {
    int16_t code;
    const char* name;
    int8_t zone; // half hours west of UTC; -100 unknown
};

constexpr int COUNTRY_COUNT = 243;
extern const BCCountry CountryTable[COUNTRY_COUNT];

// Code 0: null and the zone untouched; a known code: its name and zone;
// any other: "Unknown" and zone 0.
const char* GetCountryName(int code, int8_t* zone);
// Every row in table order, the empty first one too, with the code as data.
void FillCountryCombo(HWND combo);
// The first item whose data, as a 16-bit signed value, equals the value; 0 if none.
int SelectComboByData(HWND combo, int value);
