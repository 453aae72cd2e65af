// The pieces the pages are made of: HTML escaping, link schemes, status
// texts, form fields and user numbers, and the names of the page files.
#include "FormFields.h"
#include "HtmlText.h"
#include "HttpTestSupport.h"
#include "PageFileNames.h"
#include "ServerClock.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>

// Checks the page helpers with tables of inputs and expected results, then the pool of page file
// names against real files. The helpers are plain functions called directly. The pool tests run on
// a frozen clock, so a name's hold time passes only when a test moves the clock, and they create,
// hold open and delete files in a temporary web root to bring about each state of a name.
TEST(PageText, EscapesEveryCharacterThatMeansSomethingInHtml)
{
    EXPECT_EQ(EscapeHtml("<script>alert('x') & \"y\"</script>"),
              "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
    EXPECT_EQ(EscapeHtml("M\xfcller \xfe"), "M\xfcller \xfe") << "8-bit text stays as it is";
    EXPECT_EQ(ShownText(""), BC_HTML_NOT_AVAILABLE);
    EXPECT_EQ(ShownText(nullptr), BC_HTML_NOT_AVAILABLE);
    EXPECT_EQ(ShownText("a<b"), "a&lt;b");
}

TEST(PageText, OnlyWebAndMailAddressesBecomeLinks)
{
    struct Case {
        const char* address;
        bool link;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org", true},
        {"mailto:ann@example.org", true},
        {"javascript:alert(1)", false},
        {"JaVaScRiPt:x", false},
        {"data:text/html,<b>", false},
        {"www.example.org", false},
        {"//example.org", false},
        {"http://", false},
        {"", false},
        {" http://example.org", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLinkAddress(c.address), c.link) << c.address;
}

TEST(PageText, StatusTextsTestInvisibleFirstThenDoNotDisturbThenAway)
{
    // The order of the tests shows where bits overlap. 0x111 holds 0x100, 0x10 and 0x01 and reads
    // Offline, while 0x11 reads DND rather than Away. A bit with no text of its own, such as
    // 0x20000, leaves the user Online.
    struct Case {
        int64_t status;
        const char* text;
    } cases[] = {
        {-1, "Offline"},
        {0x80000000, "Offline"},
        {0x100, "Offline"},
        {0x111, "Offline"},
        {0x11, "<FONT COLOR=RED>DND</FONT>"},
        {0x10, "<FONT COLOR=RED>DND</FONT>"},
        {0x01, "<FONT COLOR=AQUA>Away<FONT>"},
        {0, "<FONT COLOR=GREEN>Online</FONT>"},
        {0x20000, "<FONT COLOR=GREEN>Online</FONT>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetUserStatusText(c.status), c.text) << c.status;
}

TEST(FormFields, DecodesTheFieldOfThatNameUpToItsRoom)
{
    // The room counts decoded characters plus the ending zero, so "%41%42%43%44" with room 3 gives
    // "AB". An empty field and an absent one both leave "", and only the return value tells them
    // apart. A "%" without two hex digits stays as typed, and the first of two equal names wins.
    struct Case {
        const char* data;
        const char* name;
        size_t room;
        int found;
        const char* value;
    } cases[] = {
        {"kiv=1234&name=Ann+Lee&email=&msg=Hello%21", "name", 32, 1, "Ann Lee"},
        {"kiv=1234&name=Ann+Lee&email=&msg=Hello%21", "email", 32, 1, ""},
        {"kiv=1234&name=Ann+Lee&email=&msg=Hello%21", "msg", 32, 1, "Hello!"},
        {"kiv=1234&name=Ann+Lee&email=&msg=Hello%21", "kiv", 512, 1, "1234"},
        {"kiv=1234", "msg", 32, 0, ""},
        {"msg=%3c%3E%41%4a", "msg", 32, 1, "<>AJ"},
        {"msg=100%&x=1", "msg", 32, 1, "100%"},
        {"msg=%4", "msg", 32, 1, "%4"},
        {"msg=%fe", "msg", 32, 1, "\xfe"},
        {"msg=abcdef", "msg", 4, 1, "abc"},
        {"msg=%41%42%43%44", "msg", 3, 1, "AB"},
        // A field whose name only ends in the name asked for is another field.
        {"xkiv=5&kiv=6", "kiv", 32, 1, "6"},
        {"email=a@b", "mail", 32, 0, ""},
        {"kiv=1&kiv=2", "kiv", 32, 1, "1"},
        {"", "kiv", 32, 0, ""},
    };
    for (const Case& c : cases) {
        char out[600];
        // The filler exposes a missing ending zero, and a field not found that leaves the buffer
        // untouched instead of empty.
        memset(out, 'z', sizeof out);
        EXPECT_EQ(GetFormField(c.data, c.name, out, c.room), c.found) << c.data << " " << c.name;
        EXPECT_STREQ(out, c.value) << c.data << " " << c.name;
    }
}

TEST(FormFields, ReadsUserNumbersUpToTheFirstNonDigit)
{
    // 4294967295 is the largest 32-bit value. One more would wrap to 0 anyway, so the last case is
    // the one that proves overflow is noticed: plain wrapping would turn it into 1661992959.
    struct Case {
        const char* text;
        uint32_t number;
    } cases[] = {{"1234", 1234},
                 {"1234abc", 1234},
                 {"0", 0},
                 {"", 0},
                 {"abc", 0},
                 {"-5", 0},
                 {"4294967295", 4294967295u},
                 {"4294967296", 0},
                 {"99999999999999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadUserNumber(c.text), c.number) << c.text;
}

namespace {

class PageFileNamesTest : public ::testing::Test {
protected:
    struct Clock {
        FrozenSeconds now;
    };
    void SetUp() override { BCClock::Freeze(1000000, 1000000); }
    void TearDown() override { BCClock::Release(); }
    // Closes the handle at once but does not hand the name over, so the pool still counts it as
    // being written. Callers may use only the name and path of the result, as its handle is no
    // longer valid.
    BCPageFile Take()
    {
        BCPageFile file;
        EXPECT_TRUE(names.Create(root.Path().c_str(), &file));
        if (file.handle != INVALID_HANDLE_VALUE)
            CloseHandle(file.handle);
        return file;
    }

    Clock clock;
    WebRoot root;
    BCPageFileNames names;
};

} // namespace

TEST_F(PageFileNamesTest, TakesTheFirstFreeNameAndKeepsNamesThatAreStillInUse)
{
    BCPageFile first = Take();
    EXPECT_STREQ(first.name, "_tmp_00.html");
    EXPECT_EQ(first.path, root.Path() + "\\_tmp_00.html");
    EXPECT_STREQ(Take().name, "_tmp_01.html") << "00 is being written";
    names.HandOver(0);
    EXPECT_STREQ(Take().name, "_tmp_02.html") << "00 has just gone to the web thread";
    // The file 00 still exists, since Take only closes it. What frees the name is the hold time
    // passing after HandOver.
    clock.now += BC_PAGE_FILE_HOLD_SECONDS;
    EXPECT_STREQ(Take().name, "_tmp_00.html") << "00 was never deleted: stale now";
    // The pool made these files, so the root has no note of them and could not remove its folder
    // while they are there.
    for (const char* n : {"_tmp_00.html", "_tmp_01.html", "_tmp_02.html"})
        DeleteFileA((root.Path() + "/" + n).c_str());
}

TEST_F(PageFileNamesTest, StaleFilesDoNotUseUpTheNamesButAFileBeingSentIsKept)
{
    // Every name already exists on disk, but this pool has handed out none of them, so it has to
    // replace old files rather than look for an unused name.
    for (int i = 0; i < BC_PAGE_FILE_NAMES; ++i) {
        char name[16];
        snprintf(name, sizeof name, "_tmp_%02d.html", i);
        root.Write(name, "left over");
    }
    // The web thread holds a page open while it sends it.
    HANDLE sending = CreateFileA((root.Path() + "/_tmp_00.html").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(sending, INVALID_HANDLE_VALUE);
    // The open handle shares reading only, so 00 can be neither overwritten nor deleted, and the
    // pool has to move on to 01.
    BCPageFile file = Take();
    EXPECT_STREQ(file.name, "_tmp_01.html");
    CloseHandle(sending);
    EXPECT_TRUE(root.Exists("_tmp_00.html"));

    // Every name in use by pages being written: none is free.
    BCPageFileNames busy;
    BCPageFile f;
    int taken = 0;
    // Closing the handle does not return a name, so each turn uses up one more until Create fails.
    // The files left on disk do not lower the count, and 00 is available again because its reader
    // was closed above.
    while (busy.Create(root.Path().c_str(), &f)) {
        CloseHandle(f.handle);
        ++taken;
    }
    EXPECT_EQ(taken, BC_PAGE_FILE_NAMES);
}

TEST_F(PageFileNamesTest, AMissingWebRootGivesNoName)
{
    // No file can be created in a folder that does not exist, so Create has to report failure
    // instead of a name.
    BCPageFile file;
    EXPECT_FALSE(names.Create((root.Path() + "/missing").c_str(), &file));
}
