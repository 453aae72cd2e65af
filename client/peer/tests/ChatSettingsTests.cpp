// The chat settings under the owner's "Kiv Chat" key, the chat log and the
// saved transcript, read back from the registry and the files.
#include "BCChatRoom.h"
#include "LoopbackSettings.h"
#include "PeerTestSupport.h"
#include "Registry.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks what a chat room leaves behind: its settings in the registry, its running log and its
// saved transcript. The two settings tests build rooms on this key, and a room writes its settings
// when it is destroyed, so one room has to be gone before the next can load them. The fixture
// clears the "Kiv Chat" key around each test, which keeps tests independent of each other. The two
// file tests write to the current directory and compare the text after ReadText has evened out the
// line ends.
const char kOwnerKey[] = "Software\\Orvelline\\Talvo\\Owners\\7007\\";

class ChatSettings : public ::testing::Test {
protected:
    // Also clears what an interrupted earlier run may have left, since the first test expects
    // nothing stored.
    void SetUp() override { DeleteRegTree(HKEY_CURRENT_USER, Key().c_str()); }
    // Runs after the test's own rooms are destroyed, so whatever they write on the way out is
    // removed too.
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, Key().c_str()); }
    static std::string Key() { return std::string(kOwnerKey) + "Kiv Chat"; }
    // Rooms are given a pointer to this member; as part of the fixture it outlives those made in a
    // test body.
    BCNetSettings settings = LoopbackSettings(7007, "Me");
};

std::string Scratch(const char* name)
{
    char dir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, dir);
    return std::string(dir) + "\\" + name;
}

// The files are text files: each line ends in CR LF on disk.
std::string ReadText(const std::string& path)
{
    std::string text = ReadFileBytes(path);
    std::string lines;
    // A return is dropped only when a line feed follows, so a stray one stays and fails the
    // comparison: "a\r\nb\r" becomes "a\nb\r".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

void AddLine(BCChatRoom& room, const char* text)
{
    // Text leaves the line open; the return after it moves the line to the transcript, and with
    // logging on to the log.
    room.Text(text);
    room.Character(13, 1);
}

} // namespace

TEST_F(ChatSettings, RoundTripAndDefaults)
{
    {
        BCChatRoom fresh(nullptr, &settings, kOwnerKey);
        fresh.LoadSettings(); // nothing stored: the defaults
        EXPECT_EQ(fresh.m_format.crTextColor, RGB(255, 255, 255));
        EXPECT_EQ(fresh.m_layout, BC_CHAT_LAYOUT_SPLIT);
        EXPECT_EQ(fresh.m_ircListWidth, 10);
        EXPECT_STREQ(fresh.m_format.szFaceName, "Arial");
        EXPECT_EQ(fresh.GetLogFileName(), "KivChatLog.txt");
        EXPECT_EQ(fresh.GetSaveFileName(), "KivChatSave.txt");
        // The colour, layout, list width and face name set here differ from the defaults checked
        // above, so a value that was not stored would show up below.
        fresh.m_format.crTextColor = RGB(1, 2, 3);
        fresh.m_backColor = RGB(4, 5, 6);
        fresh.m_layout = BC_CHAT_LAYOUT_IRC;
        fresh.m_sendFocus = false;
        fresh.m_alwaysOnTop = true;
        fresh.m_autoColorSetting = true;
        fresh.m_showToolbar = false;
        fresh.m_ircListWidth = 33;
        strcpy(fresh.m_format.szFaceName, "Courier New");
        fresh.m_format.yHeight = 20;
        fresh.m_format.dwEffects = 5;
        fresh.m_autoColors[3] = RGB(9, 9, 9);
        fresh.SetSaveFileName("saved.txt");
    } // written as the room goes
    // Read directly from the registry to pin the stored form: a switch is kept as the text "Yes",
    // not as a number.
    char yes[8] = {};
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, kOwnerKey, "Kiv Chat", "Always On Top", yes, sizeof yes));
    EXPECT_STREQ(yes, "Yes");
    BCChatRoom again(nullptr, &settings, kOwnerKey);
    again.LoadSettings();
    EXPECT_EQ(again.m_format.crTextColor, RGB(1, 2, 3));
    EXPECT_EQ(again.m_backColor, RGB(4, 5, 6));
    EXPECT_EQ(again.m_layout, BC_CHAT_LAYOUT_IRC);
    EXPECT_FALSE(again.m_sendFocus);
    EXPECT_TRUE(again.m_alwaysOnTop);
    EXPECT_TRUE(again.m_autoColorSetting);
    EXPECT_FALSE(again.m_showToolbar);
    EXPECT_EQ(again.m_ircListWidth, 33);
    EXPECT_STREQ(again.m_format.szFaceName, "Courier New");
    EXPECT_EQ(again.m_format.yHeight, 20);
    EXPECT_EQ(again.m_format.dwEffects, 5u);
    EXPECT_EQ(again.m_autoColors[3], RGB(9, 9, 9));
    EXPECT_EQ(again.GetSaveFileName(), "saved.txt");
}

// Stored values outside what a chat can use are bounded or left out.
TEST_F(ChatSettings, OutOfRangeValuesAreBounded)
{
    // The first three values are cut down to 100, 999 and 0xF. The unknown layout number has no
    // nearest valid value, so the default layout is used instead.
    struct Case {
        const char* name;
        DWORD value;
    } cases[] = {{"IRCListWidth", 250}, {"New Font Height", 0x7FFFFFFF}, {"Font Effects", 0xFF}, {"State", 12345}};
    for (const Case& c : cases)
        WriteRegDword(HKEY_CURRENT_USER, kOwnerKey, "Kiv Chat", c.name, c.value);
    // Stored as a string where the room expects a number.
    WriteRegString(HKEY_CURRENT_USER, kOwnerKey, "Kiv Chat", "Pen Color", "not a number");
    BCChatRoom room(nullptr, &settings, kOwnerKey);
    room.LoadSettings();
    EXPECT_EQ(room.m_ircListWidth, 100);
    EXPECT_EQ(room.m_format.yHeight, 999);
    EXPECT_EQ(room.m_format.dwEffects, 0xFu);
    EXPECT_EQ(room.m_layout, BC_CHAT_LAYOUT_SPLIT) << "no layout of that number";
    EXPECT_EQ(room.m_format.crTextColor, RGB(255, 255, 255)) << "another type keeps the default";
}

// The log: header, every finished line, trailer; switching it off and on
// again with the same name replaces the earlier log.
TEST_F(ChatSettings, LogHeaderLinesTrailerAndReplacement)
{
    const std::string path = Scratch("chat_log_test.txt");
    BCChatRoom room(nullptr, &settings);
    // Finished before logging starts; the log must hold only later lines, as checked further down.
    AddLine(room, "before the log");
    room.SetLogging(true, path.c_str());
    ASSERT_TRUE(room.IsLogging());
    AddLine(room, "first line");
    AddLine(room, "second line");
    // Switching off writes the trailer, so the file is complete when it is read next.
    room.SetLogging(false, nullptr);
    EXPECT_FALSE(room.IsLogging());
    std::string log = ReadText(path);
    const std::string rule = "--------------------------------------";
    // A find result of 0 means that the file begins with this header. The text stops before the
    // date, which changes from run to run.
    EXPECT_EQ(log.find(rule + "\n         Kiv Chat Log File\n Started on "), 0u) << log;
    // Starts at the end of the date line and runs through to the trailer in one string, so an
    // extra or missing line anywhere between fails.
    EXPECT_NE(log.find("\n" + rule + "\n<Me> first line\n<Me> second line\n\n" + rule
                       + "          Kiv Chat Log file     \n Ended on "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("before the log"), std::string::npos);
    // The closing rule and its line end must be the last thing in the file.
    EXPECT_EQ(log.substr(log.size() - rule.size() - 1), rule + "\n");

    room.SetLogging(true, path.c_str());
    AddLine(room, "third line");
    room.SetLogging(false, nullptr);
    log = ReadText(path);
    EXPECT_EQ(log.find("first line"), std::string::npos) << "replaced";
    EXPECT_NE(log.find("<Me> third line\n"), std::string::npos);

    // A log that cannot be opened stays off, silently.
    room.SetLogging(true, Scratch("no such folder\\log.txt").c_str());
    EXPECT_FALSE(room.IsLogging());
}

TEST_F(ChatSettings, SaveBufferWritesTheTranscriptInItsFrame)
{
    BCChatRoom room(nullptr, &settings);
    AddLine(room, "kept");
    AddLine(room, "also kept");
    const std::string path = Scratch("chat_save_test.txt");
    ASSERT_TRUE(room.SaveBuffer(path.c_str()));
    // A successful save also makes this path the room's save file name.
    EXPECT_EQ(room.GetSaveFileName(), path);
    const std::string saved = ReadText(path);
    const std::string rule = "--------------------------------------";
    EXPECT_EQ(saved.find(rule + "\n       Kiv Chat Save file     \n Started on "), 0u) << saved;
    // One string again: unlike the log, the saved lines are followed by the closing rule with no
    // blank line between.
    const size_t body = saved.find("\n" + rule + "\n<Me> kept\n<Me> also kept\n" + rule + "\n");
    EXPECT_NE(body, std::string::npos) << saved;
    EXPECT_FALSE(room.SaveBuffer(Scratch("no such folder\\save.txt").c_str()));
}
