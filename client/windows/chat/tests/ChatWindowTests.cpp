// The chat window on the X display with members of its own kind joining on
// 127.0.0.1: a chat of three typing into the panes, the layouts and their
// switch rules, members leaving, the boxes, the kick vote through its
// dialog, the toolbar; screenshots of each layout and dialog.
#include "BCChatInfoDialog.h"
#include "BCChatKickDialog.h"
#include "BCChatPane.h"
#include "BCChatToolbar.h"
#include "BCChatUserList.h"
#include "BCChatWindow.h"
#include "BCMenu.h"
#include "BCWinsock.h"
#include "ChatRig.h"
#include "ChatToolbarShared.h"
#include "ChatWindowIds.h"
#include "GuiDriver.h"
#include "LoopbackSettings.h"
#include "Registry.h"
#include "SessionWindows.h"
#include "TestApp.h"
#include <commctrl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

constexpr uint32_t kOwnUin = 2002;
const char kOwnerKey[] = "Software\\Orvelline\\Talvo\\Owners\\2002\\";

CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

std::string PaneText(BCChatParticipant* p)
{
    auto* pane = p ? dynamic_cast<BCChatPane*>(p->m_pane) : nullptr;
    return pane ? GetText(pane->GetTextControl()->m_hWnd) : std::string("(no pane)");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool HasLine(ChatRig& rig, const std::string& nick, const std::string& text)
{
    for (const auto& line : rig.Lines())
        if (line.first == nick && line.second == text)
            return true;
    return false;
}

// The modal box on screen now (a chat box or dialog of this thread).
HWND FindBox(const char* caption) { return FindTopWindow("#32770", caption); }

// Runs the action on the box once it is up: the box's own loop runs the
// step, which asks again until the box is there.
void WhenBox(const char* caption, std::function<void(HWND)> action, int tries = 200000)
{
    RunLater([caption, action, tries] {
        if (HWND box = FindBox(caption)) {
            action(box);
        } else if (tries > 0) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            WhenBox(caption, action, tries - 1);
        }
    });
}

class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool bound = LoadWinsockWithoutEventSelection("wsock32.dll") != 0;
        ASSERT_TRUE(bound);
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS};
        ::InitCommonControlsEx(&controls);
        App().Reset();
        strcpy(g_ownerKey, kOwnerKey);
        DeleteRegTree(HKEY_CURRENT_USER, (std::string(kOwnerKey) + "Kiv Chat").c_str());
    }
    void TearDown() override
    {
        for (int i = g_chatWindows.GetCount() - 1; i >= 0; --i) {
            auto* chat = static_cast<BCChatWindow*>(g_chatWindows.GetAt(i));
            if (chat->m_hWnd)
                chat->DestroyWindow();
        }
        // The members take in the host's going before they go themselves.
        PumpChatUntil([] { return false; }, 100);
        rigs.clear();
        PumpPending();
        g_ownerKey[0] = 0;
    }
    BCChatWindow* Host()
    {
        BCNetSettings own = LoopbackSettings(kOwnUin, "Talvo");
        own.m_version = 2;
        int result = 0;
        BCChatWindow* chat = CreateChatWindow(nullptr, &own, &result);
        EXPECT_NE(chat, nullptr);
        port = result;
        return chat;
    }
    ChatRig& Join(uint32_t uin, const char* nick)
    {
        BCNetSettings s = LoopbackSettings(uin, nick);
        s.m_version = 2;
        rigs.push_back(std::make_unique<ChatRig>(s));
        ChatRig& rig = *rigs.back();
        EXPECT_TRUE(rig.Create());
        EXPECT_GT(rig.Listen(), 0);
        EXPECT_TRUE(rig.Join(kOwnUin, uint16_t(port)));
        return rig;
    }
    // Members join one after another until the window holds them all.
    void JoinAll(BCChatWindow* chat, const std::vector<std::pair<uint32_t, const char*>>& members)
    {
        for (const auto& m : members) {
            const int before = chat->GetRoom()->ConnectedCount();
            Join(m.first, m.second);
            ASSERT_TRUE(PumpChatUntil([&] { return chat->GetRoom()->ConnectedCount() == before + 1; }))
                << m.second << " did not join";
        }
        // The later members reach the earlier ones too.
        const size_t n = rigs.size();
        ASSERT_TRUE(PumpChatUntil([&] {
            for (auto& rig : rigs)
                if (size_t(rig->Room().ConnectedCount()) != n)
                    return false;
            return true;
        }));
    }
    BCChatParticipant* Member(BCChatWindow* chat, uint32_t uin) { return chat->GetRoom()->FindConnected(uin); }
    // The window with Ann, Bob and Cy joined.
    BCChatWindow* ChatOfFour()
    {
        BCChatWindow* chat = Host();
        if (chat)
            JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}, {5003, "Cy"}});
        return chat;
    }
    // The box's text once it shows; OK closes it.
    static void CatchBox(const char* caption, std::string& text)
    {
        WhenBox(caption, [&text](HWND box) {
            text = GetText(::GetDlgItem(box, IDC_CHAT_BOX_TEXT));
            Click(::GetDlgItem(box, IDOK));
        });
    }
    void Shot(BCChatWindow* chat, const char* name)
    {
        PumpUntilQuiet(300);
        Screenshot s = CaptureScreenshot(chat->m_hWnd, name);
        EXPECT_TRUE(s.ok) << name;
    }
    int port = 0;
    std::vector<std::unique_ptr<ChatRig>> rigs;
};

} // namespace

// Two members join the window's chat; everybody types; each member's text
// shows in its own pane, the user's goes to both; the title names all.
TEST_F(ChatWindowTest, ChatOfThreeInEveryLayout)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_SPLIT);
    JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}});
    EXPECT_STREQ(chat->GetChatName(), "Talvo, Ann, Bob");
    EXPECT_EQ(GetText(chat->m_hWnd), "Talvo, Ann, Bob");
    EXPECT_TRUE(IsVisible(chat->m_hWnd));

    rigs[0]->Room().Text("Hello from Ann\r");
    rigs[0]->Room().Text("still typing");
    rigs[1]->Room().Text("Bob here\r");
    BCChatParticipant* ann = Member(chat, 5001);
    BCChatParticipant* bob = Member(chat, 5002);
    ASSERT_TRUE(PumpChatUntil([&] {
        return Contains(PaneText(ann), "still typing") && Contains(PaneText(bob), "Bob here");
    })) << PaneText(ann)
        << " | " << PaneText(bob);
    EXPECT_TRUE(Contains(PaneText(ann), "**** Ann enters the chat ****"));
    EXPECT_TRUE(Contains(PaneText(ann), "Hello from Ann\r"));
    EXPECT_FALSE(Contains(PaneText(ann), "Bob here")) << "each member has a pane of its own";

    // The user types into the own pane: both members get the line.
    HWND input = chat->GetOwnPane()->GetTextControl()->m_hWnd;
    TypeText(input, "Hi all\r");
    ASSERT_TRUE(
        PumpChatUntil([&] { return HasLine(*rigs[0], "Talvo", "Hi all") && HasLine(*rigs[1], "Talvo", "Hi all"); }));
    Shot(chat, "chat_split");

    chat->SwitchLayout(BC_CHAT_LAYOUT_VERTICAL);
    EXPECT_EQ(chat->GetPaneGrid().GetMode(), BCPaneGrid::kModeRow);
    Shot(chat, "chat_vertical");
    chat->SwitchLayout(BC_CHAT_LAYOUT_HORIZONTAL);
    EXPECT_EQ(chat->GetPaneGrid().GetMode(), BCPaneGrid::kModeColumn);
    Shot(chat, "chat_horizontal");

    // IRC style: one shared text with every finished line, a user list.
    chat->SwitchLayout(BC_CHAT_LAYOUT_IRC);
    ASSERT_NE(chat->GetSharedPane(), nullptr);
    const std::string shared = GetText(chat->GetSharedPane()->GetTextControl()->m_hWnd);
    EXPECT_TRUE(Contains(shared, "<Ann> Hello from Ann")) << shared;
    EXPECT_TRUE(Contains(shared, "<Bob> Bob here")) << shared;
    EXPECT_TRUE(Contains(shared, "<Talvo> Hi all")) << shared;
    EXPECT_FALSE(Contains(shared, "still typing")) << "an unfinished line waits for its end";
    EXPECT_EQ(chat->GetUserList()->GetCount(), 3);
    rigs[0]->Room().Text(" now\r");
    ASSERT_TRUE(PumpChatUntil(
        [&] { return Contains(GetText(chat->GetSharedPane()->GetTextControl()->m_hWnd), "<Ann> still typing now"); }));
    Shot(chat, "chat_irc");

    // Back to panes: the transcript is written into each member's pane.
    chat->SwitchLayout(BC_CHAT_LAYOUT_SPLIT);
    ASSERT_EQ(chat->GetSharedPane(), nullptr);
    EXPECT_TRUE(Contains(PaneText(Member(chat, 5002)), "Bob here"));
    EXPECT_TRUE(Contains(PaneText(Member(chat, 5001)), "still typing now"));
}

// The sixth member turns a pane layout into IRC style, which stays until at
// most five remain; with nobody connected the layout items change nothing.
TEST_F(ChatWindowTest, LayoutSwitchRules)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    chat->SwitchLayout(BC_CHAT_LAYOUT_IRC);
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_SPLIT) << "nobody connected";
    JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}, {5003, "Cy"}, {5004, "Di"}, {5005, "Ed"}});
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_SPLIT);
    EXPECT_EQ(chat->GetPaneGrid().GetPaneCount(), 6);
    JoinAll(chat, {{5006, "Flo"}});
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_IRC);
    EXPECT_EQ(chat->GetUserList()->GetCount(), 7);
    chat->SwitchLayout(BC_CHAT_LAYOUT_VERTICAL);
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_IRC) << "six members do not fit the panes";
    Shot(chat, "chat_irc_six");

    // Flo leaves while selected in the list: off the list and the title.
    BCChatParticipant* flo = Member(chat, 5006);
    chat->GetUserList()->SetCurSel(chat->GetUserList()->FindMember(flo));
    rigs.pop_back();
    ASSERT_TRUE(PumpChatUntil([&] { return chat->GetRoom()->ConnectedCount() == 5; }));
    EXPECT_EQ(chat->GetUserList()->GetCount(), 6);
    EXPECT_FALSE(Contains(chat->GetChatName(), "Flo"));
    EXPECT_TRUE(PumpChatUntil([&] {
        return Contains(GetText(chat->GetSharedPane()->GetTextControl()->m_hWnd), "User Flo has left the chat");
    }));
    chat->SwitchLayout(BC_CHAT_LAYOUT_VERTICAL);
    EXPECT_EQ(chat->GetRoom()->m_layout, BC_CHAT_LAYOUT_VERTICAL);
    EXPECT_EQ(chat->GetPaneGrid().GetPaneCount(), 6);
}

// A saved "Place" larger than the screen is ignored; one within it is used.
TEST_F(ChatWindowTest, SavedPlaceOnlyWhenItFitsTheScreen)
{
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        RECT place;
        RECT expected;
    } cases[] = {
        {{0, 0, w + 100, 300}, {10, 10, 510, 410}},
        {{20, 20, 300, h + 1}, {10, 10, 510, 410}},
        {{30, 40, 430, 340}, {30, 40, 430, 340}},
    };
    for (const Case& c : cases) {
        WriteRegRect(HKEY_CURRENT_USER, kOwnerKey, "Kiv Chat", "Place", c.place.left, c.place.top, c.place.right,
                     c.place.bottom);
        BCChatWindow* chat = Host();
        ASSERT_NE(chat, nullptr);
        CRect r;
        chat->GetWindowRect(&r);
        EXPECT_EQ(r, CRect(c.expected)) << c.place.right;
        chat->DestroyWindow();
    }
}

// The last member leaving brings up "Last user has left the chat"; OK
// closes the chat. A second About brings the first to the front.
TEST_F(ChatWindowTest, LastUserDialogAndAbout)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    HWND window = chat->m_hWnd;
    // About twice: one box.
    int boxesSeen = 0;
    RunLater([&] {
        chat->PostMessage(WM_COMMAND, ID_CHAT_ABOUT);
        RunLater([&] {
            boxesSeen = chat->GetBoxCount();
            HWND about = FindBox("Kiv Chat Module");
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(GetText(::GetDlgItem(about, IDC_CHAT_BOX_TEXT)), "Kiv Chat Module\nVersion 1.111");
            EXPECT_FALSE(IsVisible(::GetDlgItem(about, IDCANCEL))) << "OK alone";
            Click(::GetDlgItem(about, IDOK));
        });
    });
    chat->SendMessage(WM_COMMAND, ID_CHAT_ABOUT);
    EXPECT_EQ(boxesSeen, 1);

    JoinAll(chat, {{5001, "Ann"}});
    rigs[0]->Room().Text("bye\r");
    ASSERT_TRUE(PumpChatUntil([&] { return Contains(PaneText(Member(chat, 5001)), "bye"); }));
    bool shown = false;
    WhenBox("Kiv Talkline", [&](HWND last) {
        shown = true;
        Screenshot s = CaptureScreenshot(last, "chat_last_user");
        EXPECT_TRUE(s.ok);
        Click(::GetDlgItem(last, IDCANCEL));
    });
    rigs.clear(); // Ann goes
    EXPECT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, 20000));
    EXPECT_TRUE(shown);
}

// A kick vote from the window's dialog: the members listed, the question,
// the request to everybody but the target, one dialog at a time.
TEST_F(ChatWindowTest, KickDialogRemovesAMemberByVote)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}});
    ChatRig& ann = *rigs[0];
    ChatRig& bob = *rigs[1];
    chat->SwitchLayout(BC_CHAT_LAYOUT_IRC);
    chat->OpenKickDialog();
    BCChatKickDialog* kick = chat->GetKickDialog();
    ASSERT_NE(kick, nullptr);
    HWND kickWindow = kick->m_hWnd;
    EXPECT_EQ(GetText(kickWindow), "Talkline Session - Kick User");
    EXPECT_EQ(SendDlgItemMessageA(kickWindow, IDC_KICK_LIST, LB_GETCOUNT, 0, 0), 2);
    Screenshot s = CaptureScreenshot(kickWindow, "chat_kick");
    EXPECT_TRUE(s.ok);
    chat->OpenKickDialog();
    EXPECT_EQ(chat->GetKickDialog(), kick) << "one kick dialog";

    WhenBox("Kick User?", [&](HWND box) {
        EXPECT_EQ(GetText(::GetDlgItem(box, IDC_CHAT_BOX_TEXT)), "Are you sure you want to kick\nuser Bob ?");
        Click(::GetDlgItem(box, IDOK));
    });
    ASSERT_TRUE(kick->Confirm(5002));
    EXPECT_EQ(GetText(::GetDlgItem(kickWindow, IDC_KICK_STATUS)), "Sent Request,Waiting For Reply.");
    EXPECT_EQ(kick->GetVote().GetPendingCount(), 1);
    // Ann is asked and says yes.
    ASSERT_TRUE(PumpChatUntil(
        [&] { return ann.Events().size() > 0 && ann.Events().back().message == BC_CHAT_MSG_KICK_REQUEST; }));
    ASSERT_EQ(ann.Room().OnKickRequest(kOwnUin, 5002), BCChatRoom::KICK_ASK_USER);
    EXPECT_EQ(bob.Count(BC_CHAT_EV_YOU_WERE_KICKED), 0);
    for (const ChatRigEvent& e : bob.Events())
        EXPECT_NE(e.message, BC_CHAT_MSG_KICK_REQUEST) << "the target is not asked";
    // Closing the dialog tells the window that none is open.
    kick->RequestClose();
    EXPECT_EQ(chat->GetKickDialog(), nullptr);
    EXPECT_FALSE(::IsWindow(kickWindow));
}

// The whole vote from the window's dialog: both voters say yes, the box
// gives the count, the target is told and removed everywhere, and the
// others read that he left.
TEST_F(ChatWindowTest, AKickVoteThroughTheDialogEndsWithTheTargetGone)
{
    BCChatWindow* chat = ChatOfFour();
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(rigs.size(), 3u);
    ChatRig& ann = *rigs[0];
    ChatRig& bob = *rigs[1];
    ChatRig& cy = *rigs[2];
    chat->SwitchLayout(BC_CHAT_LAYOUT_IRC);
    chat->OpenKickDialog();
    BCChatKickDialog* kick = chat->GetKickDialog();
    ASSERT_NE(kick, nullptr);
    HWND kickWindow = kick->m_hWnd;
    WhenBox("Kick User?", [](HWND box) { Click(::GetDlgItem(box, IDOK)); });
    ASSERT_TRUE(kick->Confirm(5002));
    auto asked = [](ChatRig& rig) {
        for (const ChatRigEvent& e : rig.Events())
            if (e.message == BC_CHAT_MSG_KICK_REQUEST && e.uin == kOwnUin && uint32_t(e.value) == 5002)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpChatUntil([&] { return asked(ann) && asked(cy); }));
    EXPECT_EQ(GetText(::GetDlgItem(kickWindow, IDC_KICK_LEFT)), "2");

    std::string outcome;
    CatchBox("User Was Kicked", outcome);
    for (ChatRig* voter : {&ann, &cy}) {
        ASSERT_EQ(voter->Room().OnKickRequest(kOwnUin, 5002), BCChatRoom::KICK_ASK_USER);
        voter->Room().AnswerKickRequest(kOwnUin, 5002, 1);
    }
    auto told = [](ChatRig& rig) {
        for (const ChatRigEvent& e : rig.Events())
            if (e.message == B_WM_CHAT_EVENT && e.code == BC_CHAT_EV_KICKED && e.vote.uin == 5002)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpChatUntil([&] {
        return !outcome.empty() && bob.Count(BC_CHAT_EV_YOU_WERE_KICKED) == 1 && told(ann) && told(cy)
               && !Member(chat, 5002);
    })) << outcome;
    EXPECT_EQ(outcome, "User Bob Kicked.      \nFor - 3\nAgainst - 1");
    ASSERT_TRUE(PumpChatUntil([&] { return chat->GetKickDialog() == nullptr; })) << "the dialog closes after its box";
    EXPECT_FALSE(::IsWindow(kickWindow));
    // Removed by the vote, Bob is not told of as leaving once his
    // connection ends.
    ASSERT_TRUE(PumpChatUntil([&] { return !chat->GetRoom()->FindListed(BCPeerEndpoint{5002}); }));
    PumpPending(); // a notice is posted as the member goes
    EXPECT_FALSE(Contains(GetText(chat->GetSharedPane()->GetTextControl()->m_hWnd), "has left the chat"));
    EXPECT_EQ(chat->GetRoom()->ConnectedCount(), 2);
    EXPECT_STREQ(chat->GetChatName(), "Talvo, Ann, Cy");
}

// The window as a voter: an outcome from a member who never asked is
// ignored; after the request, its "yes" and the requester's outcome, the
// target is dropped here and the window shows the count.
TEST_F(ChatWindowTest, TheWindowVotesAndTakesOnlyAnAskedForOutcome)
{
    BCChatWindow* chat = ChatOfFour();
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(rigs.size(), 3u);
    ChatRig& ann = *rigs[0];
    ChatRig& bob = *rigs[1];
    ChatRig& cy = *rigs[2];
    cy.Room().BroadcastKicked(5002, 9, 0); // forged: Cy asked nobody
    cy.Room().Text("sent\r");
    ASSERT_TRUE(PumpChatUntil([&] { return Contains(PaneText(Member(chat, 5003)), "sent"); }));
    ASSERT_NE(Member(chat, 5002), nullptr) << "an outcome without a request changes nothing";

    WhenBox("Remove User ?", [](HWND box) { Click(::GetDlgItem(box, IDOK)); });
    ann.Room().BroadcastKickRequest(5002);
    auto voted = [&] {
        for (const ChatRigEvent& e : ann.Events())
            if (e.message == BC_CHAT_MSG_VOTE_FOR && e.uin == kOwnUin && uint32_t(e.value) == 5002)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpChatUntil(voted));

    std::string outcome;
    CatchBox("User Was Kicked", outcome);
    ann.Room().BroadcastKicked(5002, 3, 1);
    ASSERT_TRUE(PumpChatUntil([&] {
        return !outcome.empty() && !Member(chat, 5002) && bob.Count(BC_CHAT_EV_DROPPED) > 0;
    })) << outcome;
    EXPECT_EQ(outcome, "User Bob Kicked.      \nFor - 3\nAgainst - 1");
    EXPECT_NE(Member(chat, 5001), nullptr);
    EXPECT_NE(Member(chat, 5003), nullptr);
}

// A member asks the window to vote; the window closes while its "Remove
// user" box is up: the box goes first, no vote is sent, then the window.
TEST_F(ChatWindowTest, ClosingWithRemoveUserOpenSendsNoVote)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    HWND window = chat->m_hWnd;
    JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}});
    ChatRig& ann = *rigs[0];
    bool asked = false;
    WhenBox("Remove User ?", [&](HWND box) {
        asked = true;
        EXPECT_EQ(GetText(::GetDlgItem(box, IDC_CHAT_BOX_TEXT)), "Remove user Bob ?\n(msg from user Ann)");
        ::PostMessageA(window, WM_CLOSE, 0, 0);
    });
    ann.Room().BroadcastKickRequest(5002);
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, 20000));
    EXPECT_TRUE(asked);
    PumpChatUntil([&] { return ann.Count(BC_CHAT_EV_LEFT) > 0; });
    for (const ChatRigEvent& e : ann.Events())
        EXPECT_TRUE(e.message != BC_CHAT_MSG_VOTE_FOR && e.message != BC_CHAT_MSG_VOTE_AGAINST) << "a vote was sent";
    EXPECT_EQ(ann.Count(BC_CHAT_EV_LEFT), 1) << "the window said goodbye";
}

// The toolbar: its controls, the size spin's ends, a face listed with
// several scripts, two windows sharing one image list and colour menu.
TEST_F(ChatWindowTest, ToolbarSharedResourcesAndSizes)
{
    BCChatWindow* first = Host();
    BCChatWindow* second = Host();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(GetChatToolbarCount(), 2);
    CImageList* images = GetChatImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 10);
    second->DestroyWindow();
    EXPECT_EQ(GetChatToolbarCount(), 1);
    EXPECT_EQ(GetChatImageList(), images) << "the other window keeps them";
    ASSERT_NE(GetChatColorMenu(), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetChatColorMenu()->GetSafeHmenu()), 16);
    EXPECT_EQ(GetChatMenuColor(32915), RGB(255, 255, 255));
    EXPECT_EQ(GetChatMenuColor(32900), RGB(0, 0, 0));

    BCChatToolbar* bar = first->GetToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetText(bar->SizeBox().m_hWnd), "12");
    struct Spin {
        int from;
        int delta;
        int expected;
    } spins[] = {{999, -1, 999}, {1, 1, 1}, {12, -1, 13}, {12, 1, 11}};
    for (const Spin& s : spins) {
        first->GetRoom()->SetFontHeight(s.from, false);
        NMUPDOWN change = {};
        change.hdr.hwndFrom = ::GetDlgItem(bar->m_hWnd, IDC_CHAT_SIZE_SPIN);
        change.hdr.idFrom = IDC_CHAT_SIZE_SPIN;
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = s.delta;
        EXPECT_EQ(bar->SendMessage(WM_NOTIFY, IDC_CHAT_SIZE_SPIN, LPARAM(&change)), 1);
        EXPECT_EQ(first->GetRoom()->m_format.yHeight, s.expected) << s.from << " by " << s.delta;
        EXPECT_EQ(GetText(bar->SizeBox().m_hWnd), std::to_string(s.expected));
    }

    // A face listed with several scripts: typing it picks the first entry.
    bar->FontBox().ResetContent();
    bar->FontBox().AddEntries(
        {{"Plain", "", 0, 0, 0x200}, {"Twin", "Western", 0, 34, 0x200}, {"Twin", "Greek", 161, 34, 0x200}});
    EXPECT_EQ(bar->FontBox().GetCount(), 3);
    CString item;
    bar->FontBox().GetLBText(1, item);
    EXPECT_STREQ(item, "Twin (Western)");
    bar->FontBox().GetLBText(0, item);
    EXPECT_STREQ(item, "Plain");
    bar->FontBox().SetCurSel(-1);
    bar->FontBox().SetWindowText("Twin");
    bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHAT_FONT, CBN_CLOSEUP), LPARAM(bar->FontBox().m_hWnd));
    EXPECT_STREQ(first->GetRoom()->m_format.szFaceName, "Twin");
    EXPECT_EQ(first->GetRoom()->m_format.bCharSet, 0);
    bar->FontBox().Select("Twin", 161);
    EXPECT_EQ(bar->FontBox().GetCurSel(), 2);
    Shot(first, "chat_toolbar");
}

// Voted out by the only other member, who goes at once: the count shows
// first, and the last-user question only once it is closed.
TEST_F(ChatWindowTest, VotedOutByTheLastMemberTheCountComesBeforeTheQuestion)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    HWND window = chat->m_hWnd;
    JoinAll(chat, {{5001, "Ann"}});
    std::string order;
    bool countStillUp = false;
    WhenBox("You Were Kicked", [&](HWND box) {
        order += "count ";
        Click(::GetDlgItem(box, IDOK));
    });
    WhenBox("Kiv Talkline", [&](HWND last) {
        order += "question ";
        countStillUp = FindBox("You Were Kicked") != nullptr;
        Click(::GetDlgItem(last, IDCANCEL));
    });
    rigs[0]->Room().BroadcastKicked(kOwnUin, 1, 0);
    rigs.pop_back(); // the requester goes with the count sent
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, 20000)) << order;
    EXPECT_EQ(order, "count question ");
    EXPECT_FALSE(countStillUp);
}

// The members vote the user out: he reads the count, the requester goes
// while the box is up, the other member stays (he never asked, so Ann's
// word alone does not move him), and when he goes too the window asks
// its last-user question.
TEST_F(ChatWindowTest, VotedOutTheUserReadsTheCountAndKeepsWhoStays)
{
    BCChatWindow* chat = Host();
    ASSERT_NE(chat, nullptr);
    HWND window = chat->m_hWnd;
    JoinAll(chat, {{5001, "Ann"}, {5002, "Bob"}});
    chat->SwitchLayout(BC_CHAT_LAYOUT_IRC); // who leaves is written, not boxed
    std::string kicked;
    WhenBox("You Were Kicked", [&](HWND box) {
        kicked = GetText(::GetDlgItem(box, IDC_CHAT_BOX_TEXT));
        Screenshot s = CaptureScreenshot(box, "chat_you_were_kicked");
        EXPECT_TRUE(s.ok);
        Click(::GetDlgItem(box, IDOK));
    });
    rigs[0]->Room().BroadcastKicked(kOwnUin, 2, 1);
    ASSERT_TRUE(PumpChatUntil([&] { return !kicked.empty() && !Member(chat, 5001); })) << kicked;
    EXPECT_EQ(kicked, "You Were Kicked.      \nFor - 2\nAgainst - 1");
    ASSERT_TRUE(PumpChatUntil([&] {
        return Contains(GetText(chat->GetSharedPane()->GetTextControl()->m_hWnd), "User Ann has left the chat");
    }));
    EXPECT_NE(Member(chat, 5002), nullptr);
    EXPECT_STREQ(chat->GetChatName(), "Talvo, Bob");

    std::string question;
    WhenBox("Kiv Talkline", [&](HWND last) {
        question = GetText(FindChildByClass(last, "Static"));
        Click(::GetDlgItem(last, IDCANCEL));
    });
    rigs.pop_back(); // Bob goes
    EXPECT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, 20000));
    EXPECT_EQ(question, "Last user has left the chat");
}
