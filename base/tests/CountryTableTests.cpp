// The country table: one row per code with the empty row first, ordered by
// the decimal text of the codes, and the lookup by 16-bit code.
#include "CountryTable.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

// Checks the table's shape and then the lookup over it. The first test walks the rows for unique
// codes, zones and sort order; the second asks GetCountryName for chosen codes, with and without
// the zone output.
TEST(CountryTable, HoldsEveryCountryOnceWithTheEmptyRowFirst)
{
    EXPECT_EQ(CountryTable[0].code, -1);
    EXPECT_STREQ(CountryTable[0].name, "");
    EXPECT_EQ(CountryTable[0].zone, 0);
    std::set<int> codes;
    for (const BCCountry& c : CountryTable) {
        codes.insert(c.code);
        if (c.code != -1) {
            EXPECT_EQ(c.zone, -100) << c.name;
        }
    }
    // A set drops duplicates, so the sizes agree only when no code appears twice.
    EXPECT_EQ(codes.size(), size_t(COUNTRY_COUNT));
    EXPECT_STREQ(CountryTable[COUNTRY_COUNT - 1].name, "Georgia");
    // Compared as text, not as numbers: "107" comes before "44", and "44" before "7".
    for (int i = 2; i < COUNTRY_COUNT; ++i)
        EXPECT_LT(std::to_string(CountryTable[i - 1].code), std::to_string(CountryTable[i].code)) << i;
}

TEST(CountryTable, NamesCodesAsSixteenBitValues)
{
    struct Case {
        int code;
        const char* name; // null: no name
    } cases[] = {
        {1, "USA"},
        {107, "Canada"},
        {121, "Puerto Rico"},
        {7, "Russia"},
        {44, "United Kingdom"},
        {972, "Israel"},
        {2691, "Comoros"},
        {4201, "Slovak Republic"},
        {6101, "Cocos-Keeling Islands"},
        {800, "International Freephone Service"},
        {65535, ""},
        {-1, ""},
        {0, nullptr},
        {65536, nullptr},
        {999, "Unknown"},
    };
    // Only the low 16 bits count: 65535 and -1 both find the empty row, and 65536 has no name,
    // just like 0.
    for (const Case& c : cases) {
        const char* name = GetCountryName(c.code);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.code;
        else
            EXPECT_STREQ(name, c.name) << c.code;
    }

    // 55 is a marker: it must survive a lookup that finds nothing, while "Unknown" does set the
    // zone, to 0.
    int8_t zone = 55;
    EXPECT_EQ(GetCountryName(0, &zone), nullptr);
    EXPECT_EQ(zone, 55);
    EXPECT_STREQ(GetCountryName(4101, &zone), "Liechtenstein");
    EXPECT_EQ(zone, -100);
    EXPECT_STREQ(GetCountryName(999, &zone), "Unknown");
    EXPECT_EQ(zone, 0);
}
