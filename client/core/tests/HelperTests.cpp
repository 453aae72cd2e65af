// The shared helpers: date and time in zones, the country combo, text
// formatting and fields, and the validators with their message boxes.
#include "CountryCombo.h"
#include "CountryTable.h"
#include "DateTime.h"
#include "ImageLists.h"
#include "MessageBoxes.h"
#include "TestResources.h"
#include "TestWindows.h"
#include "TextHelpers.h"
#include "Validation.h"
#include "ZCMemoryStream.h"
#include "BCClock.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Every time test runs in UTC so the expected texts are fixed.
class DateTimeTest : public ::testing::Test {
protected:
    // This runs before each test of the fixture. Expected values below are written as UTC, and
    // LOCAL_TIME_ZONE can only be compared with them once the process's own zone is UTC as well.
    void SetUp() override
    {
        // UTC0 names a zone with offset zero and no daylight saving rule. The C runtime reads TZ
        // again only when _tzset runs, so the variable has to be set first.
        _putenv("TZ=UTC0");
        _tzset();
    }
    // A test may freeze the clock, which outlives the fixture object, so it is released after
    // every test whether the test froze it or not.
    void TearDown() override { BCClock::Release(); }
    // The expected text comes from Windows in the user's own locale instead of a literal, so the
    // comparisons hold whatever short date format the machine is set to.
    static std::string Date(int year, int month, int day)
    {
        SYSTEMTIME st = {};
        st.wYear = WORD(year);
        st.wMonth = WORD(month);
        st.wDay = WORD(day);
        char text[64];
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text);
        return text;
    }
    // As with Date, the locale decides the look, for instance 12 or 24 hours. The day is a fixed
    // valid one because only the hour and minute matter here.
    static std::string Time(int hour, int minute)
    {
        SYSTEMTIME st = {};
        st.wYear = 2000;
        st.wMonth = st.wDay = 1;
        st.wHour = WORD(hour);
        st.wMinute = WORD(minute);
        char text[64];
        GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, text, sizeof text);
        return text;
    }
};

} // namespace

TEST_F(DateTimeTest, NowIsTheUtcWallClockAndSerialisesInSixBytes)
{
    BCClock::Freeze(1614818400, 0); // 2021-03-04 00:40 UTC
    BCDateTime now;
    EXPECT_EQ(now.GetTime(), BCDateTime(2021, 3, 4, 0, 40, 0, 0).GetTime());

    ZCMemoryStream stream;
    now.Serialize(stream, ZC_MODE_WRIT);
    ASSERT_EQ(stream.GetPosition(), 6);
    // The layout is a two-byte version and a four-byte time, both little-endian: 7a 00 is 122, and
    // 60 2c 40 60 is 0x60402C60, which is 1614818400, the frozen second. Changing it breaks the
    // exchange with whoever reads these six bytes.
    EXPECT_EQ(memcmp(stream.GetBuffer(), "\x7a\x00\x60\x2c\x40\x60", 6), 0);
    // Writing left the position at 6, so the stream is rewound before the same Serialize reads it
    // back.
    stream.Seek(0);
    // Starting from zero means that the matching time below can only have come out of the stream.
    BCDateTime read(0);
    read.Serialize(stream, ZC_MODE_READ);
    EXPECT_EQ(read.GetTime(), now.GetTime());
    EXPECT_EQ(read.GetVersion(), 122);
}

TEST_F(DateTimeTest, FormatsInTheZoneItIsAskedFor)
{
    BCDateTime t(2021, 3, 4, 0, 40, 0, 0);
    struct Case {
        // Zones count half hours and are positive to the west. Zone 2 takes one hour off 00:40,
        // giving 23:40 on the previous day; zone -7 adds 3:30, giving 04:10 on the same day.
        int zone;
        std::string date, time;
    } cases[] = {
        {0, Date(2021, 3, 4), Time(0, 40)},
        {LOCAL_TIME_ZONE, Date(2021, 3, 4), Time(0, 40)},
        {2, Date(2021, 3, 3), Time(23, 40)}, // an hour west
        {-7, Date(2021, 3, 4), Time(4, 10)}, // three and a half hours east
    };
    for (const auto& c : cases) {
        char text[100];
        EXPECT_EQ(t.FormatDate(text, sizeof text, c.zone), c.date) << c.zone;
        EXPECT_EQ(t.FormatTime(text, sizeof text, c.zone), c.time) << c.zone;
    }
    // One buffer receives two strings one after the other, so it must have room for the date, the
    // time and both terminators.
    char both[100];
    t.FormatDateOrEmpty(both, sizeof both, 0);
    EXPECT_EQ(std::string(both), Date(2021, 3, 4));
    EXPECT_EQ(std::string(both + strlen(both) + 1), Time(0, 40)) << "the time follows the date's NUL";
    BCDateTime none(0);
    // The buffer is filled first so that the check shows it being overwritten: a time of zero
    // counts as no date and must not leave old text behind.
    strcpy(both, "x");
    EXPECT_STREQ(none.FormatDateOrEmpty(both, sizeof both, LOCAL_TIME_ZONE), "");
}

TEST_F(DateTimeTest, ComparesMomentsDaysAndTimesInTheirZones)
{
    // The two moments share a UTC day but lie 8 hours 25 minutes apart, so moment, day and time of
    // day can each give a different answer.
    BCDateTime early(2021, 3, 4, 0, 40, 0, 0), late(2021, 3, 4, 9, 5, 0, 0);
    EXPECT_EQ(early.Compare(late), -1);
    EXPECT_EQ(late.Compare(early), 1);
    EXPECT_EQ(early.Compare(BCDateTime(early.GetTime())), 0);
    // The first zone applies to the object itself and the second to the argument, so each side is
    // turned into its own local time before comparing.
    EXPECT_EQ(early.CompareDate(late, 0, 0), 0);
    EXPECT_EQ(early.CompareDate(late, 2, 0), -1) << "an hour west it is still the 3rd";
    EXPECT_EQ(early.CompareTime(late, 0, 0), -1);
    // Only the time of day counts: 09:05 is less than 10:40, although late is the later moment of
    // the two.
    EXPECT_EQ(late.CompareTime(early, 0, -20), -1) << "10:40 ten hours east";
    // The result is the argument's local time minus the object's own: from 23:40 on the 3rd to
    // 09:05 on the 4th is 9 hours 25 minutes, or 33900 seconds, one hour more than the real
    // distance.
    EXPECT_EQ(early.DifferenceInZones(late, 2, 0), 3600 + (9 * 3600 + 5 * 60 - 40 * 60));
    EXPECT_EQ(BCDateTime::IsOtherDay(early.GetTime(), late.GetTime()), 0);
    // One hour before 00:40 is 23:40 on the 3rd, so a short step across midnight is enough to make
    // another day.
    EXPECT_EQ(BCDateTime::IsOtherDay(early.GetTime(), early.GetTime() - 3600), 1);
    // The division drops the fraction towards zero: -5399 / 1800 is about -2.999 and gives -2,
    // where rounding down would give -3.
    EXPECT_EQ(BCDateTime::SecondsToHalfHours(-5399), -2);
}

TEST(CountryTable, FillsAComboInTableOrderAndFindsItemsByCode)
{
    // CBS_SORT is set on purpose. CB_ADDSTRING would put the names in alphabetical order in such a
    // combo, so finding USA at index 1 proves that the filling keeps the table's order.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT | WS_POPUP, 0, 0, 200, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    FillCountryCombo(combo);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), COUNTRY_COUNT);
    char name[100];
    SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "USA") << "table order even in a sorted combo";
    // The return value is the index of the selected row, which is then used to read the row's text
    // back.
    int germany = SelectComboByData(combo, 49);
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(germany), reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Germany");
    EXPECT_EQ(SelectComboByData(combo, 0xFFFF), 0) << "compared as 16-bit signed: the -1 row";
    // A code without a row also gives index 0, the same as the -1 row, so the return value alone
    // does not tell a match from a miss.
    EXPECT_EQ(SelectComboByData(combo, 12345), 0);
    DestroyWindow(combo);
}

TEST(TextHelpers, FormatSizesAndAddresses)
{
    // Each pair sits on either side of a unit change. Kilobytes are cut, not rounded: 1048575 /
    // 1024 is just under 1024 and shows 1023. Megabytes carry two decimals: 3670016 / 1048576 is
    // 3.50.
    struct Case {
        uint32_t bytes;
        const char* text;
    } sizes[] = {{0, "0 Bytes"},       {1023, "1023 Bytes"}, {1024, "1 Kb"},
                 {1048575, "1023 Kb"}, {1048576, "1.00 Mb"}, {3670016, "3.50 Mb"}};
    char text[64];
    for (const auto& c : sizes)
        EXPECT_STREQ(FormatByteSize(c.bytes, text), c.text) << c.bytes;

    const uint8_t loopback[4] = {127, 0, 0, 1};
    uint32_t address;
    // The bytes are copied as they stand, so the number is in network order and the first byte in
    // memory is the first part of the dotted text.
    memcpy(&address, loopback, 4);
    EXPECT_STREQ(FormatIpAddress(address, text), "127.0.0.1");
    strcpy(text, "x");
    // Address zero is reported by a null return, yet the buffer is still cleared, so a caller that
    // ignores the result does not show stale text.
    EXPECT_EQ(FormatIpAddress(0, text), nullptr);
    EXPECT_STREQ(text, "");
}

TEST(TextHelpers, CopiesFieldsWithoutReadingPastTheText)
{
    char buffer[20];
    std::string field(30, 'n');
    // The return value is the field's full length, not what was copied: 30 characters are counted,
    // while the 20-byte buffer takes 19 and the terminator. A caller can detect a cut field by
    // comparing the two.
    EXPECT_EQ(CopyField((field
                         + "\xFE"
                           "rest")
                            .c_str(),
                        buffer, USER_FIELD_SEPARATOR, sizeof buffer),
              30);
    EXPECT_EQ(std::string(buffer), std::string(19, 'n'));
    // Copying stops at the first separator. The literal is split because the f of "first" is a hex
    // digit and would otherwise be read as part of the \xFE escape.
    EXPECT_EQ(CopyField("nick\xFE"
                        "first\xFE",
                        buffer, USER_FIELD_SEPARATOR, sizeof buffer),
              4);
    EXPECT_STREQ(buffer, "nick");
    // Without a separator the end of the string ends the field.
    EXPECT_EQ(CopyField("no separator", buffer, USER_FIELD_SEPARATOR, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "no separator");
    // A null source counts as an empty field: length zero and a terminated buffer.
    EXPECT_EQ(CopyField(nullptr, buffer, USER_FIELD_SEPARATOR, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(TextHelpers, ReplaceExtractTrimAndStrip)
{
    char out[64];
    EXPECT_STREQ(ReplaceSubstring("mail -to %e now", "%e", "a@b", out, sizeof out), "mail -to a@b now");
    // Only the first occurrence is replaced; the second stays as it is.
    EXPECT_STREQ(ReplaceSubstring("%e and %e", "%e", "x", out, sizeof out), "x and %e");
    // When the placeholder is missing, the value is appended after a space instead of being lost.
    EXPECT_STREQ(ReplaceSubstring("mail", "%e", "a@b", out, sizeof out), "mail a@b");
    // The size includes the terminator: of 12 bytes, 11 hold text, so "mail " leaves room for the
    // first six characters of the value.
    EXPECT_STREQ(ReplaceSubstring("mail %e", "%e", "a-very-long-address@example.org", out, 12), "mail a-very");

    // A cut result still counts as found. With size 4, three characters and the terminator fit.
    EXPECT_EQ(ExtractAfterTag("Subject: hello", "Subject: ", out, 4), 1);
    EXPECT_STREQ(out, "hel");
    EXPECT_EQ(ExtractAfterTag("nothing here", "Subject: ", out, sizeof out), 0);

    // Both functions trim in place, so this must be a writable array. Despite its name, the
    // trailing trim also removes the blanks mixed in with the line ends.
    char text[] = "   text \r\n \n";
    TrimLeadingBlanks(text);
    TrimTrailingNewlines(text);
    EXPECT_STREQ(text, "text");

    // Each refused character becomes one underscore, so the length does not change: the tab gives
    // one, and the carriage return and line feed give two. No size is passed, so the output needs
    // room for the whole input.
    StripInvalidFileChars("a\\b/c:d*e?f\"g<h>i|j\tk\r\nl", out);
    EXPECT_STREQ(out, "a_b_c_d_e_f_g_h_i_j_k__l");
}

TEST(TextHelpers, OwnedStrings)
{
    // The field is changed only through ReplaceString from here on, down to the closing null, and
    // the test frees nothing itself.
    char* field = DupString("old");
    ReplaceString(&field, IntToString(-42));
    EXPECT_STREQ(field, "-42");
    ReplaceString(&field, DupUnlessEmptyMarker(""));
    EXPECT_EQ(field, nullptr);
    ReplaceString(&field, DupUnlessEmptyMarker("kept"));
    EXPECT_STREQ(field, "kept");
    ReplaceString(&field, nullptr);
    EXPECT_EQ(DupString(nullptr), nullptr);
}

TEST(TextHelpers, NamesClipboardFormats)
{
    // Windows gives no names for its predefined formats, so 1 and 12 need names of their own,
    // unlike the registered format below, whose name the system knows.
    EXPECT_EQ(GetClipboardFormatName(1), "TEXT");
    EXPECT_EQ(GetClipboardFormatName(12), "WAVE");
    UINT format = RegisterClipboardFormatA("Orvelline Kiv User");
    EXPECT_EQ(GetClipboardFormatName(format), "Orvelline Kiv User");
    EXPECT_EQ(GetClipboardFormatName(0xC000 + 0x3FF0), "");
}

TEST(Validation, RefusesWithTheClientsTexts)
{
    TestWindow owner;
    // Range and syntax are told apart: a number too long for an int is out of range, while a sign,
    // a trailing blank or no digits makes it no integer at all. In ValidateTextBuffer the argument
    // before the window decides whether a single quote is refused (1) or accepted (0).
    struct Case {
        const char* name;
        // This is a plain function pointer, so the lambdas in the table cannot capture anything;
        // the owner window comes in as the parameter.
        int (*check)(CWnd*);
        int result;
        const char* text; // null: no box
        const char* caption;
    } cases[] = {
        {"uin 0", [](CWnd* w) { return ValidateIntegerField("0", "UIN", 1001, 2147483646, w); }, 0,
         "The field UIN is out of range (1001-2147483646)", "Error"},
        {"uin too long to fit",
         [](CWnd* w) { return ValidateIntegerField("99999999999999999999999", "UIN", 1001, 2147483646, w); }, 0,
         "The field UIN is out of range (1001-2147483646)", "Error"},
        {"uin just past the top",
         [](CWnd* w) { return ValidateIntegerField("2147483647", "UIN", 1001, 2147483646, w); }, 0,
         "The field UIN is out of range (1001-2147483646)", "Error"},
        {"uin at the bounds",
         [](CWnd* w) {
             // Both bounds are inside the range. The single & makes both calls run, so a box from
             // either one would be seen.
             return ValidateIntegerField("1001", "UIN", 1001, 2147483646, w)
                    & ValidateIntegerField("2147483646", "UIN", 1001, 2147483646, w);
         },
         1, nullptr, nullptr},
        {"sign", [](CWnd* w) { return ValidateIntegerField("-5", "Port", 0, 32767, w); }, 0,
         "The field Port is not a valid integer number", "Error"},
        {"blank", [](CWnd* w) { return ValidateIntegerField("12 ", "Age", 0, 999, w); }, 0,
         "The field Age is not a valid integer number", "Error"},
        {"empty", [](CWnd* w) { return ValidateIntegerField("", "Zip", 1, 99999, w); }, 0,
         "The field Zip is not a valid integer number", "Error"},
        {"port", [](CWnd* w) { return ValidateIntegerField("32768", "Socks Port", 0, 32767, w); }, 0,
         "The field Socks Port is out of range (0-32767)", "Error"},
        {"time out", [](CWnd* w) { return ValidateIntegerField("29", "Time Out", 30, 9999, w); }, 0,
         "The field Time Out is out of range (30-9999)", "Error"},
        {"escape",
         [](CWnd* w) {
             // The literal is split because b is a hex digit and would be taken into the escape.
             return ValidateTextBuffer("a\xFE"
                                       "b",
                                       "Message", 10, 0, w);
         },
         0, "The field 'Message' can't contain escape chars", "Error"},
        {"quote refused", [](CWnd* w) { return ValidateTextBuffer("it's", "URL", 10, 1, w); }, 0,
         "The field 'URL' can't contain the char \"'\" ", "Error"},
        {"quote accepted", [](CWnd* w) { return ValidateTextBuffer("it's", "About", 1, 0, w); }, 1, nullptr, nullptr},
        {"null text", [](CWnd* w) { return ValidateTextBuffer(nullptr, "Email", 0, 1, w); }, 1, nullptr, nullptr},
        {"field from resources", [](CWnd* w) { return ValidateTextField("x'", IDS_TEST_FIELD, 20, 1, w); }, 0,
         "The field 'Nick Name' can't contain the char \"'\" ", "Error"},
        {"no file name", [](CWnd* w) { return ValidateFileName(" name", w); }, 0, "You must type a filename", "Error"},
        {"bad file name", [](CWnd* w) { return ValidateFileName("a:b", w); }, 0,
         "A filename cannot contain any of the following characters: \\/:*?\"<>|", "Error"},
        {"good file name", [](CWnd* w) { return ValidateFileName("report 1.txt", w); }, 1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The watcher must exist before the check runs, and a new one for each case starts with an
        // empty list.
        MessageBoxWatcher watcher;
        EXPECT_EQ(c.check(&owner), c.result) << c.name;
        if (!c.text) {
            EXPECT_TRUE(watcher.m_boxes.empty()) << c.name;
            continue;
        }
        // This is an ASSERT because the lines below index the first box.
        ASSERT_EQ(watcher.m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(watcher.m_boxes[0].text, c.text) << c.name;
        EXPECT_EQ(watcher.m_boxes[0].caption, c.caption) << c.name;
        EXPECT_TRUE(watcher.m_boxes[0].hasIcon) << c.name;

        // The refusal is repeated without a window: the result must stay the same and no box may
        // appear, which lets code validate silently.
        MessageBoxWatcher quiet;
        EXPECT_EQ(c.check(nullptr), c.result) << c.name;
        EXPECT_TRUE(quiet.m_boxes.empty()) << "no window, no box: " << c.name;
    }
}

TEST(Validation, ChecksEmailAddresses)
{
    // One @ with something on both sides is enough, and no dot is needed after it. A blank or a
    // null text is refused.
    struct Case {
        const char* text;
        int valid;
    } cases[] = {{"a@b", 1}, {"user@example.org", 1}, {nullptr, 0}, {"a b@c", 0}, {"@b", 0}, {"a@", 0}, {"ab", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmail(c.text), c.valid) << (c.text ? c.text : "(null)");
}

TEST(MessageBoxes, ShowTextsFromTheStringTable)
{
    TestWindow owner;
    // Both calls are expected to return the IDYES given here, so the button reaches the caller
    // unchanged.
    MessageBoxWatcher watcher(IDYES);
    EXPECT_EQ(ShowResourceMessage(IDS_TEST_QUESTION, IDS_TEST_CAPTION, MB_YESNO | MB_ICONQUESTION, &owner), IDYES);
    EXPECT_EQ(ShowResourceMessage(IDS_TEST_QUESTION, 0, MB_YESNO, &owner), IDYES);
    ASSERT_EQ(watcher.m_boxes.size(), 2u);
    EXPECT_EQ(watcher.m_boxes[0].text, "Are you sure?");
    EXPECT_EQ(watcher.m_boxes[0].caption, "Confirm");
    EXPECT_EQ(watcher.m_boxes[1].caption, "Error") << "no caption of its own";
}

TEST(ImageLists, LoadAStripWithItsPalette)
{
    HDC dc = GetDC(nullptr);
    // The function has two results: the list through this pointer and the palette as its return
    // value.
    HIMAGELIST list = nullptr;
    HPALETTE palette = LoadBitmapImageList(dc, &list, IDB_TEST_STRIP, 16, 2, 2, RGB(255, 0, 255));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(palette, nullptr) << "an 8-bit bitmap brings its palette";
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Entry 1 of the strip's palette is magenta, the colour passed as the last argument above.
    PALETTEENTRY entry;
    ASSERT_EQ(GetPaletteEntries(palette, 1, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 255);
    EXPECT_EQ(entry.peBlue, 255);
    EXPECT_EQ(entry.peGreen, 0);
    // The caller owns both results and has to free them separately.
    ImageList_Destroy(list);
    DeleteObject(palette);

    // A false non-null handle is put in first, so the null found afterwards shows that a failed
    // load clears the output itself.
    HIMAGELIST none = reinterpret_cast<HIMAGELIST>(1);
    EXPECT_EQ(LoadBitmapImageList(dc, &none, IDB_MISSING, 16, 2, 2, RGB(255, 0, 255)), nullptr);
    EXPECT_EQ(none, nullptr);
    ReleaseDC(nullptr, dc);
}
