// The shared routines: field checks and their boxes, the country list,
// file names of the temporary web files, refused shortcuts, date texts and
// the list's cut texts.
#include "AdminHelpers.h"
#include "AdminTestApp.h"
#include "BCAdminListCtrl.h"
#include "BCDateTime.h"
#include "KestrimIds.h"
#include <gtest/gtest.h>

using kivbase::BCDateTime;

// Calls the shared helpers directly and judges them by return value, by the text they produce and,
// for the field checks, by the message boxes that TestApp() recorded. Each table row resets the
// recorder first, so a box left by one row cannot pass for the next one's. The window tests make a
// popup owner of their own and destroy it at the end. The tests share no data and can run in any
// order.
TEST(FieldChecks, TextsAndNumbersWithTheirBoxes)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    struct TextCase {
        const char* text;
        BOOL quote;
        int ok;
        const char* box;
    };
    // The flag decides only about the apostrophe: "O'Neil" gives 0 with TRUE and 1 with FALSE,
    // while the byte 0xFE is refused even with FALSE. Null text passes as valid. The literal is
    // split after \xFE because the compiler would otherwise read the b as one more hex digit.
    const TextCase texts[] = {
        {"O'Neil", TRUE, 0, "The field 'Company' can't contain the char \"'\" "},
        {"ONeil", TRUE, 1, ""},
        {"O'Neil", FALSE, 1, ""},
        {"a\xFE"
         "b",
         FALSE, 0, "The field 'Company' can't contain escape chars"},
        {nullptr, TRUE, 1, ""},
    };
    for (const TextCase& c : texts) {
        TestApp().Reset();
        // Streaming a null char pointer is undefined, so the failure message names the null row
        // itself.
        EXPECT_EQ(CheckFieldText(c.text, IDS_COMPANY, 40, c.quote, &owner), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(TestApp().BoxTexts(), c.box);
    }
    struct NumberCase {
        const char* text;
        int ok;
        const char* box;
    };
    // Digits alone are accepted, so a sign, a blank or an empty text is no number. "00042" passes
    // as 42. "100000" is one above the limit and gets the range box, but the 14-digit text gets
    // the box for an invalid number.
    const NumberCase numbers[] = {
        {"00042", 1, ""},
        {"12a", 0, "The field Zip is not a valid integer number"},
        {"", 0, "The field Zip is not a valid integer number"},
        {"-5", 0, "The field Zip is not a valid integer number"},
        {" 5", 0, "The field Zip is not a valid integer number"},
        {"100000", 0, "The field Zip is out of range (1-99999)"},
        {"99999999999999", 0, "The field Zip is not a valid integer number"},
    };
    for (const NumberCase& c : numbers) {
        TestApp().Reset();
        EXPECT_EQ(CheckFieldNumber(c.text, "Zip", 1, 99999, &owner), c.ok) << c.text;
        EXPECT_EQ(TestApp().BoxTexts(), c.box);
        // The empty() test comes first because the accepted row has no boxes[0] to look at.
        EXPECT_TRUE(TestApp().boxes.empty() || (TestApp().boxes[0].type & MB_ICONSTOP));
    }
    // Without an owner nothing is shown.
    TestApp().Reset();
    EXPECT_EQ(CheckFieldNumber("x", "Zip", 1, 2, nullptr), 0);
    EXPECT_TRUE(TestApp().boxes.empty());
    owner.DestroyWindow();
}

TEST(SharedRoutines, CountriesCopiesAndFileNames)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &owner, 1));
    FillCountryCombo(combo);
    EXPECT_EQ(combo.GetCount(), 243);
    // Row 0 carries -1 instead of a country code; it is also the row that SelectCountry falls back
    // to for a code it does not find, as 9999 shows.
    EXPECT_EQ(int(intptr_t(combo.GetItemData(0))), -1);
    int seven = SelectCountry(combo, 7);
    EXPECT_EQ(int(intptr_t(combo.GetItemData(seven))), 7);
    EXPECT_EQ(SelectCountry(combo, 9999), 0);

    // Five bytes hold four characters and the terminator, so the eight letters without a ';' come
    // out as "abcd".
    char out[5];
    CopyUntilChar("abc;def", out, ';', sizeof out);
    EXPECT_STREQ(out, "abc");
    CopyUntilChar("abcdefgh", out, ';', sizeof out);
    EXPECT_STREQ(out, "abcd");

    EXPECT_EQ(std::string(ReplaceFileExtension("C:\\Temp\\kivAB12.tmp", ".html")), "C:\\Temp\\kivAB12.html");
    // A dotted folder keeps its name: only the file's own extension goes.
    EXPECT_EQ(std::string(ReplaceFileExtension("C:\\My.Temp\\kivAB12", ".html")), "C:\\My.Temp\\kivAB12.html");
    EXPECT_EQ(std::string(ReplaceFileExtension("C:\\My.Temp\\kiv.tmp", ".url")), "C:\\My.Temp\\kiv.url");

    // Refused are other schemes than http, a line break inside an http address, and the empty
    // text.
    for (const char* refused :
         {"file:///c:/windows/system32/calc.exe", "javascript:alert(1)", "http://a\nb", "ftp://host/", ""})
        EXPECT_EQ(OpenUrlShortcut(refused), 0) << refused;
    owner.DestroyWindow();
}

TEST(DateTexts, NoTimeIsNAAndDaysCompareByCalendar)
{
    char text[100];
    // Time 0 means no time, and the zone of -100 must not turn it into a date.
    BCDateTime(0).FormatDateTime(text, sizeof text, -100);
    EXPECT_STREQ(text, "N\\A");
    BCDateTime(946684800u).FormatDateTime(text, sizeof text, 0); // 2000-01-01 00:00 UTC
    EXPECT_NE(std::string(text).find("2000"), std::string::npos) << text;
    // 23:59 and 00:01 of the next day, in the same zone.
    BCDateTime late(946684800u + 86400u - 60u), early(946684800u + 86400u + 60u);
    // Two minutes apart but on 1 and 2 January, so the result is -1; 00:01 and 23:59 of 1 January
    // lie almost a day apart and still compare as 0.
    EXPECT_EQ(late.Compare(early, 0, 0), -1);
    EXPECT_EQ(early.Compare(late, 0, 0), 1);
    EXPECT_EQ(late.Compare(BCDateTime(946684800u + 60u), 0, 0), 0);
}

TEST(ListText, TooWideEndsInDotsAndNeverPassesTheCell)
{
    // Text widths depend on the font selected in the device context, so the cut and the check
    // below measure with the same one.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    CString wide = "A rather long nickname that does not fit";
    CString cut = BCAdminListCtrl::FitText(dc, wide, 80);
    SIZE size;
    GetTextExtentPoint32A(dc, cut, cut.GetLength(), &size);
    EXPECT_EQ(cut.Right(3), CString("..."));
    // The cut text, dots included, may take 76 of the cell's 80 pixels.
    EXPECT_LE(size.cx, 80 - 4);
    EXPECT_EQ(BCAdminListCtrl::FitText(dc, "Kim", 80), CString("Kim"));
    DeleteDC(dc);
}
