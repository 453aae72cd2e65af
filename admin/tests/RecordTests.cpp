// The user record's serialised form and copies, the free-UIN searches, the
// stored texts in parts and the server message's store and pipe forms.
#include "BCServerMessage.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "StoredText.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The length is the stream position, so this gives the whole content only right after writing.
// After Seek(0) it would return an empty string.
std::string Bytes(ZCMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
}

// A registration entry as the server appends it: the client's fields from
// the version word through the reason, then the receive time.
std::string ServerWrittenEntry()
{
    ZCMemoryStream s;
    s.WriteShort(122); // the client's version
    // The list type is spelled out because nullptr and string literals have no common type to
    // deduce. Null and "" stand side by side so that the test can see whether reading keeps them
    // apart.
    for (const char* text : std::initializer_list<const char*>{"rocky", "Rock", nullptr, ""})
        s.WriteString(text);
    s.WriteByte(0); // authorize
    for (const char* text : {"1 Main St", "Springfield", "IL"})
        s.WriteString(text);
    s.WriteShort(1); // home_country
    for (const char* text : std::initializer_list<const char*>{"555-1", nullptr, nullptr})
        s.WriteString(text);
    s.WriteLong(62701); // home_zip
    s.WriteByte(2);     // gender
    s.WriteShort(33);   // age
    s.WriteByte(4);     // birth_day
    s.WriteByte(7);     // birth_month
    s.WriteShort(91);   // birth_year
    s.WriteString("http://rock.example");
    for (const char* text : {"2 Work Rd", "Shelbyville", "IL"})
        s.WriteString(text);
    // Written as -1, this reads back as 0xFFFF, since the record holds the field unsigned. The zip
    // written as -1 below likewise becomes 0xFFFFFFFF.
    s.WriteShort(-1); // business_country: none
    for (const char* text : {"Acme", "Boss"})
        s.WriteString(text);
    s.WriteLong(3); // business_department
    for (const char* text : {"555-2", "555-3", "555-4"})
        s.WriteString(text);
    s.WriteLong(-1); // business_zip: none
    s.WriteString("http://acme.example");
    s.WriteString("please let me in");
    s.WriteShort(1);
    // This last value comes back as request_date. No other date is in the entry, so lastlogin and
    // notes_update must still be zero after the read.
    s.WriteLong(1700000000);
    return Bytes(s);
}

} // namespace

TEST(UserRecord, AnEntryTheServerWroteReadsBackAndWritesTheSameFields)
{
    const std::string entry = ServerWrittenEntry();
    ZCMemoryStream in;
    in.WriteBlock(entry.data(), int(entry.size()));
    // Writing leaves the position at the end, so the stream must be rewound before the record can
    // read from it.
    in.Seek(0);
    BCUserRecord record;
    // The number is set before the read so that the test can show Serialize leaves it alone.
    record.SetUin(4242);
    record.Serialize(in, ZC_MODE_READ);
    EXPECT_EQ(record.GetVersion(), 122);
    EXPECT_STREQ(record.nickname, "rocky");
    ASSERT_EQ(record.lastname, nullptr); // null stays apart from ""
    ASSERT_NE(record.email, nullptr);
    EXPECT_STREQ(record.email, "");
    EXPECT_EQ(record.authorize, 0);
    EXPECT_EQ(record.home_zip, 62701u);
    EXPECT_EQ(record.business_country, 0xFFFF);
    EXPECT_EQ(record.business_zip, 0xFFFFFFFFu);
    EXPECT_STREQ(record.reason, "please let me in");
    EXPECT_EQ(record.request_date.GetTime(), 1700000000u);
    EXPECT_EQ(record.lastlogin.GetTime(), 0u);
    EXPECT_EQ(record.notes_update.GetTime(), 0u);
    EXPECT_EQ(record.uin, 4242u); // not part of the entry
    // The read ends exactly at the entry's last byte. Entries stored one after another depend on
    // this, because the next read starts where this one stopped.
    EXPECT_EQ(in.GetPosition(), int(entry.size()));

    // Written again it is the same entry but for the version word (always 1).
    ZCMemoryStream out;
    record.Serialize(out, ZC_MODE_WRIT);
    const std::string written = Bytes(out);
    ASSERT_EQ(written.size(), entry.size());
    // The length 2 is given explicitly because the second byte is zero and would otherwise end the
    // string after one character.
    EXPECT_EQ(written.substr(0, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(written.substr(2), entry.substr(2));

    // A stream that runs out throws, as the request file's reader expects.
    ZCMemoryStream cut;
    // Three bytes fewer cuts into the closing time value, so every earlier field is complete and
    // the throw comes from the very last read.
    cut.WriteBlock(entry.data(), int(entry.size() - 3));
    cut.Seek(0);
    BCUserRecord partial;
    EXPECT_THROW(partial.Serialize(cut, ZC_MODE_READ), ZCException);
}

// The second constructor argument decides whether the copy is still the same user. With false the
// number, password and address are cleared while notes, the disable text and the disabled flag
// stay. With true the number and password come along.
TEST(UserRecord, CopiesKeepOrDropTheIdentity)
{
    BCUserRecord user(1234);
    BCUserRecord::SetText(&user.password, "pw");
    BCUserRecord::SetText(&user.notes, "board");
    BCUserRecord::SetText(&user.disable_message, "gone");
    user.ip = 0x0100007F;
    user.disabled = 1;

    BCUserRecord copy(user, false);
    EXPECT_EQ(copy.uin, 0u);
    // The number is also held as text, and both forms must be reset together, because DisplayName
    // falls back on the text form.
    EXPECT_STREQ(copy.uin_text, "0");
    EXPECT_EQ(copy.password, nullptr);
    EXPECT_EQ(copy.ip, 0u);
    EXPECT_STREQ(copy.notes, "board");
    EXPECT_STREQ(copy.disable_message, "gone");
    EXPECT_EQ(copy.disabled, 1u);
    EXPECT_STREQ(copy.DisplayName(), "0");

    BCUserRecord same(user, true);
    EXPECT_EQ(same.uin, 1234u);
    EXPECT_STREQ(same.password, "pw");
    BCUserRecord::SetText(&same.email, "e@x");
    // There is no nickname yet, so the e-mail address is shown. The order is nickname, then
    // e-mail, then the number as text, as the "0" of the anonymous copy shows.
    EXPECT_STREQ(same.DisplayName(), "e@x");
    BCUserRecord::SetText(&same.nickname, "");
    EXPECT_STREQ(same.DisplayName(), "e@x"); // an empty name is passed over

    BCUserRecord fresh;
    EXPECT_EQ(fresh.authorize, 1);
    EXPECT_EQ(fresh.mustchangepass, 1u);
    EXPECT_STREQ(BCUserRecord::GenderName(2), "Male");
}

TEST(UsedUins, FreeUinSearches)
{
    struct Case {
        std::vector<uint32_t> used;
        uint32_t typed;
        uint32_t expected;
    };
    // A typed value of 0 selects the search without a starting point, which begins at 1001. With
    // 1001, 1002 and 1004 used it returns the gap 1003, whatever order the numbers were added in.
    // The highest number given out is 2147483646, and a result of 0 means that none is left.
    const Case cases[] = {
        {{}, 0, 1001},
        {{1001, 1002, 1004}, 0, 1003},
        {{1002, 1001}, 0, 1003},
        {{1006}, 1005, 1007},
        {{}, 1005, 1006},
        {{1005}, 1005, 1006}, // strictly above the typed one
        {{2147483646}, 2147483645, 0},
        {{}, 2147483646, 0},
    };
    for (const Case& c : cases) {
        // The list behind UsedUins() is shared by the whole program, so numbers left from the
        // previous case would change the result of the next.
        UsedUins().Clear();
        for (uint32_t uin : c.used)
            UsedUins().Add(uin);
        EXPECT_EQ(c.typed ? FindNextAvailableUin(c.typed) : FindNextFreeUin(), c.expected)
            << "typed " << c.typed << ", " << c.used.size() << " used";
    }
    UsedUins().Clear();
    // Add and Remove return 1 only when they changed the list, so adding a number twice or
    // removing a missing one gives 0.
    EXPECT_EQ(UsedUins().Add(7), 1);
    EXPECT_EQ(UsedUins().Add(7), 0);
    EXPECT_EQ(UsedUins().Remove(7), 1);
    EXPECT_EQ(UsedUins().Remove(7), 0);
    EXPECT_EQ(UsedUins().Count(), 0);
}

TEST(StoredTexts, PartsOf450Bytes)
{
    struct Case {
        size_t length;
        int parts;
        size_t lastPart;
    };
    // The count is length / 450 + 1, so the last part is always shorter than 450 bytes. A length
    // of 450 therefore gives a full part and an empty one, and even an empty text has one part.
    const Case cases[] = {{0, 1, 0}, {449, 1, 449}, {450, 2, 0}, {451, 2, 1}, {900, 3, 0}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        ASSERT_EQ(CountTextParts(text.size()), c.parts) << c.length;
        std::string joined;
        for (int i = 0; i < c.parts; ++i)
            joined += TextPart(text, i);
        EXPECT_EQ(joined, text);
        // The last part is checked separately because the joined text would look the same with or
        // without an empty part at the end.
        EXPECT_EQ(TextPart(text, c.parts - 1).size(), c.lastPart) << c.length;
    }
}

TEST(StoredTexts, SenderFieldsAndServerMessageForms)
{
    const std::string sep(1, BC_FIELD_SEPARATOR);
    // Without a sender the field is empty but its separator stays, which makes four in a row. A
    // reader that counts separators finds the text in the same place either way.
    EXPECT_EQ(BuildOfflineStoredText(nullptr, "hi"), "Kiv Admin" + sep + sep + sep + sep + "3" + sep + "hi");
    EXPECT_EQ(BuildOfflineStoredText("a@b", "hi"), "Kiv Admin" + sep + sep + sep + "a@b" + sep + "3" + sep + "hi");

    BCServerMessage plain(BC_SERVER_MESSAGE_OFFLINE, 0, "Subj", "Body", "", "");
    const std::string stored = plain.Text(nullptr, '3');
    EXPECT_EQ(stored.substr(stored.size() - 2), sep + sep); // no URL button: two separators at the end
    // Subject and body take the place of the plain text. The link and button fields stay as empty
    // positions, so their separators are written even when there is nothing between them.
    EXPECT_EQ(stored, "Kiv Admin" + sep + sep + sep + sep + "3" + sep + "Subj" + sep + "Body" + sep + sep);

    // The pipe form: type 20, category, n = 19 + lengths, the byte 3 for the kind.
    BCServerMessage empty(BC_SERVER_MESSAGE_ONLINE, 7, "", "", "", "");
    ZCMemoryStream wire;
    ASSERT_EQ(empty.WriteWireBody(wire, "ad@min"), 1);
    const std::string bytes = Bytes(wire);
    // Eight bytes of type, category and length come first, then n bytes of text. The 19 is the
    // nine-byte name, eight separators, the kind byte and the closing zero, and the 6 is the
    // length of ad@min.
    ASSERT_EQ(bytes.size(), 8u + 19 + 6);
    // 0x14 is type 20, the category 7 takes four bytes, and 0x19 is 25, which is 19 + 6. The
    // explicit length keeps the zero bytes in the string.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x14\x00\x07\x00\x00\x00\x19\x00", 8));
    // The offset skips the eight leading bytes, the name, three separators and the address. The
    // kind here is the byte value 3, not the digit '3' used in the stored text.
    EXPECT_EQ(bytes.substr(8 + 9 + 3 + 6, 3), sep + "\x03" + sep);
    EXPECT_EQ(bytes.back(), '\0');

    // The store record reads back whole.
    BCServerMessage message(BC_SERVER_MESSAGE_ONLINE, 3, "S", "B", "http://x", "Go");
    // A fixed time lets the test show that the date is stored with the record and not set anew on
    // reading.
    message.date.SetTime(1234567);
    ZCMemoryStream store;
    message.Serialize(store, ZC_MODE_WRIT);
    store.Seek(0);
    BCServerMessage read;
    read.Serialize(store, ZC_MODE_READ);
    EXPECT_EQ(read.type, BC_SERVER_MESSAGE_ONLINE);
    EXPECT_EQ(read.category, 3u);
    EXPECT_STREQ(read.subject, "S");
    EXPECT_STREQ(read.body, "B");
    EXPECT_STREQ(read.link, "http://x");
    EXPECT_STREQ(read.buttonText, "Go");
    EXPECT_EQ(read.date.GetTime(), 1234567u);
    EXPECT_STREQ(ServerMessageTypeName(2), "Offline");
}
