// A chat of two whole Talvo programs and two members in Python, driven
// through the windows: Ann (2001, with Hubrin) asks Bo (2002) to a chat,
// Bo accepts in his viewer, Ann switches her window's log on; both type.
// Pia and Quin (talvo_chat.py) join at Ann's chat port and type; Pia asks
// the others to remove Bo, Ann says yes in her window's question and Quin
// votes too: Bo reads that he was kicked and his window closes, Ann's no
// longer lists him. Ann switches the log off: it holds every line. Ann's
// side runs in the second prefix, Bo's in the GUI prefix.
#include "ChatWindowIds.h"
#include "GuiDriver.h"
#include "ProcessListeners.h"
#include "RemoteWindows.h"
#include "TalvoSides.h"
#include "TalvoTestRig.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

const char* const kReason = "A chat with friends";
const char* const kAnnLine = "Hello Bo, Ann here";
const char* const kBoLine = "Hi Ann, Bo here";
// The members' lines, as talvo_chat.py sends them.
const char* const kPiaLine = "Pia here";
const char* const kQuinLine = "Quin here";
const char* const kAnnLastLine = "Bye Pia and Quin";
// Owners are named by their numbers.
const char* const kAnn = "2001";
const char* const kBo = "2002";

// The title lists the owner, then every connected member in order of
// arrival.
std::string Title(HWND chat) { return RemoteText(chat); }

// The members' panes: read-only rich edits (the own one takes typing).
int Panes(HWND chat)
{
    int panes = 0;
    for (HWND edit : DescendantsOfClass(chat, "richedit"))
        if (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY)
            ++panes;
    return panes;
}

// The log's header, lines and trailer; the times in asctime's form.
std::string LogPattern(const std::vector<std::string>& lines)
{
    const std::string rule(38, '-');
    const std::string time = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4}\r\n)";
    std::string pattern =
        rule + R"(\r\n         Kiv Chat Log File\r\n Started on )" + time + R"(\r\n)" + rule + R"(\r\n)";
    for (const std::string& line : lines)
        pattern += std::regex_replace(line, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + R"(\r\n)";
    return pattern + R"(\r\n)" + rule + R"(          Kiv Chat Log file     \r\n Ended on )" + time + rule + R"(\r\n)";
}

// Writes a text for the Python members, then the mark that says it is
// whole.
void Publish(const char* name, const std::string& text)
{
    std::ofstream(PairPath(name)) << text;
    LeaveMark((std::string(name) + ".ok").c_str());
}

} // namespace

// Ann's side: Hubrin, and owner 2001 with contact 2002; her chat window
// keeps the log.
TEST(TalvoChat, AnnLogsTheChatInWhichBoIsVotedOut)
{
    if (!InRole("AnnLogsTheChatInWhichBoIsVotedOut"))
        GTEST_SKIP() << "a role of talvo_chat.py";
    ClientRegistry registry;
    HubrinRun hubrin;
    ASSERT_NO_FATAL_FAILURE(AddAnnWithHubrin(hubrin));
    SetOwnerPref(RIG_OWNER, "Tip Startup", "No");
    Side ann;
    ASSERT_NO_FATAL_FAILURE(StartSide(ann, &hubrin));
    // What Talvo listens on before its chat: the chat's own port is the
    // one more after.
    const std::set<int> before = ListeningPorts(ann.Id());
    ASSERT_FALSE(before.empty()) << "the process's sockets cannot be read";

    HWND chat = AskForChat(ann, kReason);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(Title(chat), std::string(kAnn) + ", " + kBo);

    // The log, from the window's menu, into the shared folder, before
    // anyone types.
    const std::string log = PairPath("KivChatLog.txt");
    PostMessageA(chat, WM_COMMAND, ID_CHAT_LOG, 0);
    HWND picker = ann.WaitForPicker("Save As");
    ASSERT_NE(picker, nullptr) << "no save dialog for the log; " << Shown(ann.Id());
    ASSERT_TRUE(SetRemoteText(PickerName(picker), log));
    PostMessageA(picker, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ann.Wait([&] { return !IsWindow(picker); })) << "the save dialog stayed; " << Shown(ann.Id());
    ASSERT_TRUE(ann.Wait([&] { return ReadBytes(log).find("Kiv Chat Log File") != std::string::npos; }))
        << "no log header in " << log;

    PostChars(ChatInput(chat), std::string(kAnnLine) + "\r");
    ASSERT_TRUE(ann.Wait([&] { return ChatShows(chat, kBoLine); })) << "Bo's line never came";

    // The members join here: the chat's port is the new listener.
    std::set<int> added;
    const std::set<int> after = ListeningPorts(ann.Id());
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    std::string listed;
    for (int p : before)
        listed += " " + std::to_string(p);
    listed += " /";
    for (int p : after)
        listed += " " + std::to_string(p);
    ASSERT_EQ(added.size(), 1u) << "listeners before and after:" << listed;
    Publish("chat.port", std::to_string(*added.begin()));
    ASSERT_TRUE(ann.Wait([&] { return ChatShows(chat, kPiaLine); })) << "Pia's line never came: " << Title(chat);
    LeaveMark("pia-seen");
    ASSERT_TRUE(ann.Wait([&] { return ChatShows(chat, kQuinLine); })) << "Quin's line never came: " << Title(chat);
    EXPECT_EQ(Title(chat), std::string(kAnn) + ", " + kBo + ", Pia, Quin");
    EXPECT_EQ(Panes(chat), 3);
    LeaveMark("ann-four");

    // Pia asks; Ann says yes.
    HWND box = ann.WaitForTitled("Remove User ?");
    ASSERT_NE(box, nullptr) << "no question about Bo; " << Shown(ann.Id());
    EXPECT_EQ(ChatBoxText(box), std::string("Remove user ") + kBo + " ?\n(msg from user Pia)");
    ASSERT_TRUE(PostClick(FindDescendant(box, IDOK)));
    box = ann.WaitForTitled("User Was Kicked");
    ASSERT_NE(box, nullptr) << "no outcome of the vote; " << Shown(ann.Id());
    EXPECT_EQ(ChatBoxText(box), std::string("User ") + kBo + " Kicked.      \nFor - 3\nAgainst - 1");
    ASSERT_TRUE(PostClick(FindDescendant(box, IDOK)));
    EXPECT_TRUE(ann.Wait([&] { return Title(chat) == std::string(kAnn) + ", Pia, Quin" && Panes(chat) == 2; }))
        << "Bo stays listed: \"" << Title(chat) << "\", " << Panes(chat) << " panes";
    EXPECT_TRUE(ann.Wait([] { return HasMark("bo-done"); })) << "Bo's window did not close";
    // No word that Bo left: the vote removed him.
    EXPECT_EQ(FindTitled(ann.Id(), "User Left"), nullptr);

    PostChars(ChatInput(chat), std::string(kAnnLastLine) + "\r");
    ASSERT_TRUE(ann.Wait([] { return HasMark("last-line.ok"); })) << "the members never got Ann's last line";
    PostMessageA(chat, WM_COMMAND, ID_CHAT_LOG, 0);
    ASSERT_TRUE(ann.Wait([&] { return ReadBytes(log).find("Ended on") != std::string::npos; }))
        << "no log trailer in " << log;
    const std::string text = ReadBytes(log);
    EXPECT_TRUE(std::regex_match(
        text, std::regex(LogPattern({std::string("<") + kAnn + "> " + kAnnLine, std::string("<") + kBo + "> " + kBoLine,
                                     std::string("<Pia> ") + kPiaLine, std::string("<Quin> ") + kQuinLine,
                                     std::string("<") + kAnn + "> " + kAnnLastLine}))))
        << text;

    PostMessageA(chat, WM_CLOSE, 0, 0);
    EXPECT_TRUE(ann.Wait([&] { return !IsWindow(chat); })) << "the chat window stayed; " << Shown(ann.Id());
    EXPECT_TRUE(ann.Wait([] { return HasMark("members-done.ok"); })) << "the members did not see Ann leave";
    EXPECT_EQ(ann.talvo.Close(), 0);
}

// Bo's side: owner 2002 with contact 2001 on Ann's Hubrin, the viewer
// opening at an incoming event (his setting).
TEST(TalvoChat, BoIsVotedOutOfAnnsChat)
{
    if (!InRole("BoIsVotedOutOfAnnsChat"))
        GTEST_SKIP() << "a role of talvo_chat.py";
    ClientRegistry registry;
    ASSERT_NO_FATAL_FAILURE(AddBoOnAnnsHubrin(registry));
    SetOwnerPref(RIG_OTHER, "All Options", 15);
    SetOwnerPref(RIG_OTHER, "Tip Startup", "No");
    Side bo;
    ASSERT_NO_FATAL_FAILURE(StartSide(bo, nullptr));
    HWND chat = AcceptChat(bo, kReason);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(bo.Wait([&] { return ChatShows(chat, kAnnLine); })) << "Ann's line never came: " << Title(chat);
    PostChars(ChatInput(chat), std::string(kBoLine) + "\r");

    ASSERT_TRUE(bo.Wait([&] { return ChatShows(chat, kPiaLine) && ChatShows(chat, kQuinLine); }))
        << "the members' lines never came: " << Title(chat);
    EXPECT_EQ(Title(chat), std::string(kBo) + ", " + kAnn + ", Pia, Quin");
    EXPECT_EQ(Panes(chat), 3);
    guidriver::CaptureScreenshot(chat, "talvo_chat_four");
    LeaveMark("bo-four");

    // The vote's outcome, then the chat's end; whoever of the others the
    // window sees go before the drops arrive is told of as leaving.
    std::vector<std::pair<std::string, std::string>> boxes;
    std::set<HWND> answered;
    bool last = false;
    ASSERT_TRUE(bo.Wait([&] {
        for (const char* caption : {"You Were Kicked", "User Left", "Kiv Talkline"}) {
            HWND box = FindTitled(bo.Id(), caption);
            if (!box || !answered.insert(box).second)
                continue;
            boxes.emplace_back(caption, ChatBoxText(box));
            if (boxes.back().first == "You Were Kicked") {
                guidriver::CaptureScreenshot(box, "talvo_chat_kicked");
                LeaveMark("bo-kicked-seen");
            }
            last = last || boxes.back().first == "Kiv Talkline";
            // The last-user dialog's "OK" is its IDCANCEL.
            PostClick(FindDescendant(box, last ? IDCANCEL : IDOK));
        }
        return last && !IsWindow(chat);
    })) << "the chat did not end; "
        << Shown(bo.Id());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), std::make_pair(std::string("You Were Kicked"),
                                            std::string("You Were Kicked.      \nFor - 3\nAgainst - 1")));
    EXPECT_EQ(boxes.back(), std::make_pair(std::string("Kiv Talkline"), std::string("Last user has left the chat")));
    for (size_t i = 1; i + 1 < boxes.size(); ++i)
        EXPECT_TRUE(boxes[i] == std::make_pair(std::string("User Left"), std::string("User Pia has left the chat"))
                    || boxes[i] == std::make_pair(std::string("User Left"), std::string("User Quin has left the chat")))
            << boxes[i].first << ": " << boxes[i].second;
    LeaveMark("bo-done");
    EXPECT_EQ(bo.talvo.Close(), 0);
}
