// The country table: telephone country codes (the countries that share
// code 1 with the USA have 101 to 123), names and time zones. The client
// offers it in its detail dialogs, the web gateway names countries with it.
#pragma once
#include <cstdint>

struct BCCountry {
    int16_t code;
    const char* name;
    int8_t zone; // half hours west of UTC; -100 unknown
};

constexpr int COUNTRY_COUNT = 243;
extern const BCCountry CountryTable[COUNTRY_COUNT];

// Code 0: null and the zone untouched; a known code: its name and zone;
// any other: "Unknown" and zone 0. Codes compare as 16-bit values.
const char* GetCountryName(int code, int8_t* zone = nullptr);
