// Byte-exact serialised forms of the list items, groups, detail blocks and
// search lines, and reading them back.
#include "BCUserDetails.h"
#include "ListItems.h"
#include "UserFields.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Covers just the bytes before the stream's current position, so it has to run after a write and
// before Seek(0); on a rewound stream the loop ends at once and the text is empty.
std::string Hex(const ZCMemoryStream& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < s.GetPosition(); ++i) {
        uint8_t b = s.GetBuffer()[i];
        // High half first, so the text reads in byte order: the version 122 is stored low byte
        // first as 7a 00 and shows as "7a00".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The record comes in as a non-const reference because the same Serialize also fills it when
// called in read mode.
template <class T>
std::string Written(T& record)
{
    ZCMemoryStream s;
    record.Serialize(s, ZC_MODE_WRIT);
    return Hex(s);
}

// A plain list item, as the user records will be.
class TestItem : public BCListItem {
public:
    using BCListItem::BCListItem;
    const char* GetName() const override { return "item"; }
};

// Nothing sets this back to 0, so the button test's expected count of 1 holds as long as no other
// test calls Press.
int g_presses = 0;
void Press() { ++g_presses; }

} // namespace

TEST(ListItems, StoreTheKindTagAndAnOnlineStateAsOffline)
{
    // The ten expected bytes are the version as a short, then kind and state as four-byte
    // integers, low byte first. A user item given state 0 is written as 2 and reads back as 2,
    // while 3 and the separator's 10 pass unchanged.
    struct Case {
        uint32_t kind;
        int32_t state, readBack;
        const char* bytes;
    } cases[] = {
        {LIST_KIND_USER, 0, 2,
         "7a00"
         "52455355"
         "02000000"},
        {LIST_KIND_USER, 3, 3,
         "7a00"
         "52455355"
         "03000000"},
        {LIST_KIND_SEPARATOR, 10, 10,
         "7a00"
         "52504553"
         "0a000000"},
    };
    for (const auto& c : cases) {
        TestItem item(c.kind, c.state);
        ZCMemoryStream s;
        item.Serialize(s, ZC_MODE_WRIT);
        EXPECT_EQ(Hex(s), c.bytes);
        // Serialize reads from the current position, which after writing is the end of the record.
        s.Seek(0);
        TestItem read;
        read.Serialize(s, ZC_MODE_READ);
        // The item was built without arguments, so kind, state and version can come just from the
        // stream. The id is not among the ten bytes and stays 0.
        EXPECT_EQ(read.GetKind(), c.kind);
        EXPECT_EQ(read.GetState(), c.readBack);
        EXPECT_EQ(read.GetVersion(), 122);
        EXPECT_EQ(read.GetId(), 0);
    }
}

TEST(ListItems, GroupKeepsItsIdNameAndState)
{
    BCGroup group(17, "Friends");
    // A group writes the ten bytes of a list item first, here with state 9, then its id 17 (0x11)
    // and its name. The name's length counts the terminator: seven letters and a NUL give 0800.
    EXPECT_EQ(Written(group), "7a00"
                              "52475247"
                              "09000000"
                              "11000000"
                              "0800"
                              "467269656e647300");
    ZCMemoryStream s;
    group.Serialize(s, ZC_MODE_WRIT);
    s.Seek(0);
    // Starts with another id and name, so the read has to replace both.
    BCGroup read(3, "old");
    read.Serialize(s, ZC_MODE_READ);
    EXPECT_EQ(read.GetId(), 17);
    EXPECT_STREQ(read.GetName(), "Friends");
    EXPECT_EQ(read.GetState(), LIST_STATE_GROUP);
    EXPECT_EQ(read.GetKind(), LIST_KIND_GROUP);

    // Taken before the rename: if both groups shared one text buffer, SetName on the first would
    // show in the copy.
    BCGroup copy(read);
    read.SetName("Work");
    EXPECT_STREQ(copy.GetName(), "Friends");
    EXPECT_EQ(copy.GetId(), 17);
    EXPECT_EQ(BCGroup().GetId(), 0);
    EXPECT_EQ(BCGroup().GetName(), nullptr);
}

TEST(ListItems, ButtonCarriesItsCaptionsAndAction)
{
    BCListButton button("Add Users", "Add", &Press, LIST_STATE_BUTTON);
    EXPECT_STREQ(button.GetName(), "Add Users");
    EXPECT_STREQ(button.GetShortCaption(), "Add");
    EXPECT_EQ(button.GetKind(), LIST_KIND_BUTTON);
    EXPECT_EQ(button.GetState(), 100);
    button.Press();
    EXPECT_EQ(g_presses, 1);
}

TEST(UserDetails, EmptyBlockHasTheExactLayoutAndReadsBackAsNull)
{
    BCUserDetails empty;
    EXPECT_EQ(empty.m_lastLogin.GetTime(), 0);
    EXPECT_EQ(empty.m_boardUpdated.GetTime(), 0);
    ZCMemoryStream s;
    empty.Serialize(s, ZC_MODE_WRIT, 122);
    // Nine null strings are two zero bytes each, then come the business zip, three more strings,
    // the home zip, the country as a short and the department code. Day and month take one byte
    // each, the year two. Each time carries its own version 7a00 before its four-byte value, even
    // when it is 0.
    EXPECT_EQ(Hex(s), std::string(9 * 4, '0') + "00000000" + std::string(3 * 4, '0') + "00000000" + "0000" + "00000000"
                          + "00"
                            "00"
                          + "0000" + "7a0000000000" + "7a0000000000");

    BCUserDetails read;
    // Old values that the read must overwrite; a zero length has to turn the text into null, not
    // leave it alone.
    read.m_company = new char[4]{'o', 'l', 'd', 0};
    read.m_homeZip = 5;
    s.Seek(0);
    read.Serialize(s, ZC_MODE_READ, 122);
    EXPECT_EQ(read.m_company, nullptr) << "a null string, not an empty one";
    EXPECT_EQ(read.m_homeZip, 0);
}

TEST(UserDetails, FilledBlockRoundTripsAndCopiesDeeply)
{
    BCUserDetails d;
    // The texts are made with new[] and the test never deletes them: the block takes them over.
    d.m_businessStreet = new char[4]{'1', ' ', 'A', 0};
    d.m_jobTitle = new char[4]{'C', 'T', 'O', 0};
    d.m_homeFax = new char[2]{'9', 0};
    d.m_businessZip = 90210;
    d.m_homeZip = 12345;
    d.m_businessCountry = 49;
    d.m_departmentCode = 7;
    d.m_birthDay = 31;
    d.m_birthMonth = 12;
    d.m_birthYear = 99;
    d.m_lastLogin.SetTime(1000);
    d.m_boardUpdated.SetTime(2000);
    ZCMemoryStream s;
    d.Serialize(s, ZC_MODE_WRIT, 122);
    // Lengths include the terminator, so "1 A" is 0400 and four bytes. 90210 is 0x16062 and is
    // stored as 62600100; 12345 is 0x3039 and becomes 39300000.
    EXPECT_EQ(Hex(s), "0400"
                      "31204100"
                      "0000"
                      "0000"
                      "0000"
                      "0000"
                      "0000"
                      "0000"
                      "0400"
                      "43544f00"
                      "0000"
                      "62600100"
                      "0000"
                      "0000"
                      "0200"
                      "3900"
                      "39300000"
                      "3100"
                      "07000000"
                      "1f"
                      "0c"
                      "6300"
                      "7a00"
                      "e8030000"
                      "7a00"
                      "d0070000");
    s.Seek(0);
    BCUserDetails read;
    // Written as version 122 but read as 108: both share this layout. The last field coming back
    // as 2000 shows that no byte was skipped or read twice on the way.
    read.Serialize(s, ZC_MODE_READ, 108);
    EXPECT_STREQ(read.m_jobTitle, "CTO");
    EXPECT_EQ(read.m_boardUpdated.GetTime(), 2000);

    // The source is cleared after copying, so a copy that shared its pointers would lose its texts
    // here.
    BCUserDetails copy(read);
    read.Clear();
    EXPECT_EQ(read.m_jobTitle, nullptr);
    EXPECT_EQ(read.m_birthYear, 0);
    EXPECT_EQ(read.m_lastLogin.GetTime(), 0);
    EXPECT_STREQ(copy.m_jobTitle, "CTO");
    EXPECT_STREQ(copy.m_homeFax, "9");
    EXPECT_EQ(copy.m_businessZip, 90210);
    EXPECT_EQ(copy.m_lastLogin.GetTime(), 1000);
}

TEST(UserDetails, TakesTheOrganisationFromTheRegistrationAnswer)
{
    // The answer has its own order, not that of Serialize: four strings stand before the zip
    // instead of nine, and there is no version.
    ZCMemoryStream s;
    s.WriteString("1 Main St");
    s.WriteString("Springfield");
    s.WriteString("IL");
    s.WriteString("Orvelline");
    s.WriteInt(62701);
    s.WriteShort(1);
    s.WriteString(nullptr);
    s.Seek(0);
    BCUserDetails d;
    // Set beforehand to show that the null string in the packet removes an existing text.
    d.m_businessWebPage = new char[2]{'x', 0};
    d.ReadFromPacket(s);
    EXPECT_STREQ(d.m_businessStreet, "1 Main St");
    EXPECT_STREQ(d.m_businessCity, "Springfield");
    EXPECT_STREQ(d.m_businessState, "IL");
    EXPECT_STREQ(d.m_company, "Orvelline");
    EXPECT_EQ(d.m_businessZip, 62701);
    EXPECT_EQ(d.m_businessCountry, 1);
    EXPECT_EQ(d.m_businessWebPage, nullptr);
}

TEST(UserFields, TableAndSearchLines)
{
    // Fifteen fields mean indexes 0 to 14; index 15 gives null, so callers going through the table
    // must check the pointer.
    ASSERT_EQ(USER_FIELD_COUNT, 15);
    const BCUserField* uin = GetUserField(0);
    EXPECT_STREQ(uin->key, "uin");
    EXPECT_EQ(uin->minimum, 1001);
    EXPECT_EQ(uin->maximum, 2147483646);
    EXPECT_STREQ(GetUserField(5)->label, "Age");
    EXPECT_EQ(GetUserField(14)->kind, USER_FIELD_COUNTRY);
    EXPECT_EQ(GetUserField(15), nullptr);

    BCSearchCriterion fresh;
    EXPECT_EQ(fresh.fieldKind, USER_FIELD_NUMBER);
    EXPECT_EQ(fresh.connector, 0);

    BCSearchCriterion age;
    age.fieldIndex = 5;
    // The kind is not among the bytes written below. Field 5 is followed by its text as a string,
    // field 14 by its code as a short: 49 is 3100.
    age.fieldKind = GetUserField(5)->kind;
    age.op = SEARCH_IS;
    age.text = new char[3]{'3', '0', 0};
    BCSearchCriterion country;
    country.connector = SEARCH_AND;
    country.fieldIndex = 14;
    country.fieldKind = GetUserField(14)->kind;
    country.op = SEARCH_IS;
    country.code = 49;
    ZCMemoryStream s;
    WriteSearchCriterion(age, s);
    WriteSearchCriterion(country, s);
    EXPECT_EQ(Hex(s), "00"
                      "0500"
                      "02"
                      "0300"
                      "333000"
                      "01"
                      "0e00"
                      "02"
                      "3100");
}

TEST(UserDetails, ShortStreamThrowsOutOfSerialize)
{
    ZCMemoryStream s;
    // Read as the length of the first string, the street, this promises four bytes, but none were
    // written after it.
    s.WriteShort(4);
    s.Seek(0);
    BCUserDetails d;
    EXPECT_THROW(d.Serialize(s, ZC_MODE_READ, 122), ZCException);
}
