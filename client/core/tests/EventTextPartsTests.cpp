// The parts read out of event texts and blocks: URL and broadcast fields,
// contacts blocks that end early or lie about their lengths, and the
// folder names of senders' files.
#include "BCContact.h"
#include "EventTextParts.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Each int is narrowed to one char, so a block may hold zero bytes and values above 127. The
// numbers are little-endian: 0xEA, 3, 0, 0 reads as 0x3EA, which is 1002.
std::string Block(std::initializer_list<int> bytes)
{
    std::string block;
    for (int byte : bytes)
        block += char(byte);
    return block;
}

} // namespace

TEST(EventTextParts, UrlSplitsAtTheFirstSeparatorOnly)
{
    // Only the first \xFE splits; a later one stays in the address. The result is false when the
    // address is empty, yet the description is still filled in. One literal is broken before its
    // "b" because a hex escape would take that letter as another digit.
    struct Case {
        const char* text;
        bool hasAddress;
        const char* description;
        const char* address;
    } cases[] = {
        {"site\xFEhttp://127.0.0.1/", true, "site", "http://127.0.0.1/"},
        {"no separator at all", false, "no separator at all", ""},
        {"\xFEhttp://127.0.0.1/a\xFE"
         "b",
         true, "",
         "http://127.0.0.1/a\xFE"
         "b"},
        {"empty address\xFE", false, "empty address", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string description, address;
        EXPECT_EQ(c.hasAddress, SplitUrlText(c.text, description, address)) << c.text;
        EXPECT_EQ(c.description, description) << c.text;
        EXPECT_EQ(c.address, address) << c.text;
    }
    std::string description, address;
    EXPECT_FALSE(SplitUrlText(nullptr, description, address));
    // The description is cut to 511 characters, but the separator behind all 600 is still found,
    // so the address comes out whole.
    std::string longText(600, 'd');
    SplitUrlText((longText + "\xFEx").c_str(), description, address);
    EXPECT_EQ(511u, description.size());
    EXPECT_EQ("x", address);
}

TEST(EventTextParts, BroadcastFieldsMissingOnesStayEmpty)
{
    // UIN 1 has a layout of its own: the subject is the sixth field there, after "Admin", three
    // empty fields and "1". Any other UIN here starts with the subject. In the second case the URL
    // has no separator after it and is left empty.
    struct Case {
        const char* text;
        uint32_t uin;
        const char* subject;
        const char* body;
        const char* url;
        const char* button;
    } cases[] = {
        {"Hello\xFEWorld\xFEhttp://127.0.0.1/\xFEOpen", 1002, "Hello", "World", "http://127.0.0.1/", "Open"},
        {"Hello\xFEWorld\xFEhttp://127.0.0.1/", 1002, "Hello", "World", "", ""},
        {"Hello", 1002, "Hello", "", "", ""},
        {"Admin\xFE\xFE\xFE\xFE"
         "1\xFESubject\xFE"
         "Body\xFEhttp://127.0.0.1/\xFEGo",
         1, "Subject", "Body", "http://127.0.0.1/", "Go"},
        {"Admin\xFE\xFE", 1, "", "", "", ""},
    };
    for (const Case& c : cases) {
        BCBroadcastParts parts = ParseBroadcastText(c.text, c.uin);
        EXPECT_EQ(c.subject, parts.subject) << c.text;
        EXPECT_EQ(c.body, parts.body) << c.text;
        EXPECT_EQ(c.url, parts.url) << c.text;
        EXPECT_EQ(c.button, parts.button) << c.text;
    }
    // Cutting the body to 2001 characters must not shift the fields after it, so the URL is
    // checked too.
    std::string longBody(3000, 'b');
    BCBroadcastParts parts = ParseBroadcastText(("s\xFE" + longBody + "\xFEu\xFEk").c_str(), 1002);
    EXPECT_EQ(2001u, parts.body.size());
    EXPECT_EQ("u", parts.url);
}

TEST(EventTextParts, ContactsBlockIsReadWithinItsLength)
{
    // Two entries: 1002 "Bob" and 1003 "Al".
    std::string block = Block({2, 0, 0xEA, 3, 0, 0, 4, 0, 'B', 'o', 'b', 0, 0xEB, 3, 0, 0, 3, 0, 'A', 'l', 0});
    // The block is a two-byte count, then per entry a four-byte UIN, a two-byte name length that
    // includes the NUL, and the name. "Bob" therefore has length 4.
    std::vector<BCContactsEntry> entries = ParseContactsBlock(block.data(), int(block.size()));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(1002u, entries[0].uin);
    EXPECT_EQ("Bob", entries[0].name);
    EXPECT_EQ(1003u, entries[1].uin);
    EXPECT_EQ("Al", entries[1].name);

    // A count larger than the entries, a name length beyond the block, a
    // block cut inside a UIN: only whole entries inside the block.
    EXPECT_EQ(2u, ParseContactsBlock(block.data(), int(block.size())).size());
    std::string lying = Block({9, 0, 0xEA, 3, 0, 0, 4, 0, 'B', 'o', 'b', 0, 0xEB, 3, 0, 0, 200, 0, 'A', 'l', 0});
    // The second name claims 200 bytes where three are left, so reading stops after Bob although
    // the count says 9.
    EXPECT_EQ(1u, ParseContactsBlock(lying.data(), int(lying.size())).size());
    // The first entry ends at offset 12, so 14 bytes leave only half of the second UIN.
    EXPECT_EQ(1u, ParseContactsBlock(block.data(), 14).size());
    // One byte is too short even for the count.
    EXPECT_TRUE(ParseContactsBlock(block.data(), 1).empty());
    EXPECT_TRUE(ParseContactsBlock(nullptr, 20).empty());

    // A name without its NUL ends at its length; a long one is cut to 31.
    std::string name(40, 'n');
    std::string longName = Block({1, 0, 0xEA, 3, 0, 0, 40, 0}) + name;
    entries = ParseContactsBlock(longName.data(), int(longName.size()));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(std::string(31, 'n'), entries[0].name);
}

TEST(EventTextParts, SenderFolderNamesAreSafeChildNames)
{
    // The alias comes first, then the nick, then the UIN in decimal. An alias refused as a folder
    // name falls straight to the UIN, not to the nick, as ".." with "Robert" shows. Windows
    // reserves device names even with an extension and drops trailing dots, hence "lpt1.txt" and
    // "trailing."; backslashes and colons become underscores.
    struct Case {
        const char* alias;
        const char* nick;
        const char* folder;
    } cases[] = {
        {"Bob", "Robert", "Bob"},       {nullptr, "Robert", "Robert"}, {"", "", "1002"},
        {"..", "Robert", "1002"},       {".", nullptr, "1002"},        {"CON", nullptr, "1002"},
        {"lpt1.txt", nullptr, "1002"},  {"a\\b", nullptr, "a_b"},      {"..\\..\\Windows", nullptr, ".._.._Windows"},
        {"trailing.", nullptr, "1002"}, {"c:", nullptr, "c_"},
    };
    for (const Case& c : cases) {
        BCContact sender(LIST_STATE_OFFLINE, 1002);
        // A null in the table means the setter is not called, which differs from setting an empty
        // string.
        if (c.alias)
            sender.SetAlias(c.alias);
        if (c.nick)
            sender.SetNick(c.nick);
        EXPECT_EQ(c.folder, UserFolderName(&sender)) << (c.alias ? c.alias : "(none)");
    }
    BCContact longName(LIST_STATE_OFFLINE, 1002);
    longName.SetAlias(std::string(100, 'x').c_str());
    EXPECT_EQ(std::string(64, 'x'), UserFolderName(&longName));
    EXPECT_EQ("", UserFolderName(nullptr));
}
