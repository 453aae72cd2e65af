// The session-window lists against real chat windows on 127.0.0.1 and
// small file-transfer dialogs that keep the real one's promises: the chat
// menu with its ports, the counts, finding a chat by port, closing every
// session, the launchers of an accepted chat request, and the launched
// window among chat members written in Python.
#include "BCChatKickDialog.h"
#include "BCChatWindow.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCListenerWnd.h"
#include "ChatFiles.h"
#include "ChatLaunchers.h"
#include "ChatRig.h"
#include <utility>
#include "ChatWindowIds.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "GuiDriver.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include "BCFileTransferDialog.h"
#include "BCWinsock.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include "SessionWindows.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class SessionTestApp : public CWinApp {
public:
    SessionTestApp() : CWinApp("Session Window Tests") {}
};
SessionTestApp g_app;

int g_sendResult = 7;            // StartSending
std::pair<int, int> g_sentPorts; // the receiver's port and listen port StartSending got
int g_receivePort = 4600;        // StartReceiving

uint16_t HostOrder(uint16_t port) { return uint16_t(port >> 8 | port << 8); }

} // namespace

// The room's members: connected ones, or only pending ones.
void AddMembers(BCChatRoom& room, const std::set<uint32_t>& uins, bool connected)
{
    for (uint32_t uin : uins) {
        auto* address = new BCPeerAddress;
        address->m_uin = uin;
        auto* p = new BCChatParticipant(&room);
        p->SetAddress(address);
        if (connected)
            room.AddConnected(p);
        else
            room.AddPending(p);
    }
}

BCFileTransferDialog::BCFileTransferDialog(CWnd* parent) : BCTransferProgressDialog(parent) {}
BCFileTransferDialog::~BCFileTransferDialog() { ForgetFileSession(this); }
BOOL BCFileTransferDialog::CreateModeless(UINT templateId) { return Create(templateId, nullptr); }

int BCFileTransferDialog::StartSending(CWnd*, BCNetSettings*, BCPeerAddress* peer, BCFileList*, const char*)
{
    g_sentPorts = {peer->m_port, peer->m_listenPort};
    delete peer;
    return g_sendResult;
}

int BCFileTransferDialog::StartReceiving(CWnd*, BCNetSettings*, const char*, const char*, void*)
{
    return g_receivePort;
}

namespace {

class SessionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool bound = LoadWinsockWithoutEventSelection("wsock32.dll") != 0;
        ASSERT_TRUE(bound);
        g_sendResult = 7;
        g_receivePort = 4600;
        m_settings.m_uin = 2002;
        m_settings.m_ip = m_settings.m_realIp = 0x0100007F;
        m_settings.m_connectionType = 4;
        m_settings.SetDisplayName("Chat of Ann");
    }
    void TearDown() override
    {
        while (g_chatWindows.GetCount() > 0) {
            auto* chat = static_cast<BCChatWindow*>(g_chatWindows.GetAt(0));
            if (chat->m_hWnd)
                chat->DestroyWindow(); // it deletes itself
        }
        // The dialogs delete themselves when their windows go.
        for (BCFileTransferDialog* dialog : m_dialogs)
            if (::IsWindow(m_windows[dialog]))
                ::DestroyWindow(m_windows[dialog]);
        g_fileSessions.RemoveAll();
    }
    // A chat named by its owner's nick, listening, with these members.
    BCChatWindow* Chat(const char* title, std::set<uint32_t> participants, bool connected = true)
    {
        BCNetSettings named(m_settings);
        named.SetDisplayName(title);
        int result = 0;
        BCChatWindow* chat = CreateChatWindow(nullptr, &named, &result);
        EXPECT_GT(result, 0);
        if (chat) {
            EXPECT_EQ(HostOrder(chat->GetListenPort()), result);
            AddMembers(*chat->GetRoom(), participants, connected);
        }
        return chat;
    }
    // Pumps this thread's messages; counts those of a kind per window.
    std::map<HWND, int> Pump(UINT message)
    {
        std::map<HWND, int> seen;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == message)
                ++seen[msg.hwnd];
            DispatchMessageA(&msg);
        }
        return seen;
    }
    BCNetSettings m_settings;
    std::vector<BCFileTransferDialog*> m_dialogs;
    std::map<BCFileTransferDialog*, HWND> m_windows;
};

} // namespace

TEST_F(SessionWindows, ChatWindowsAreMadeWithTheirMenuAndTitle)
{
    int result = 0;
    BCChatWindow* chat = CreateChatWindow(nullptr, &m_settings, &result);
    ASSERT_NE(chat, nullptr);
    EXPECT_GT(result, 0);
    char caption[64];
    GetWindowTextA(chat->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Chat of Ann");
    EXPECT_NE(GetMenu(chat->m_hWnd), nullptr);
    RECT r;
    GetWindowRect(chat->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(g_chatWindows.GetCount(), 1);

    BCChatWindow* hosted = HostChat(nullptr, &m_settings, 1, &result);
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(g_chatWindows.GetCount(), 2);
    EXPECT_NE(HostOrder(hosted->GetListenPort()), HostOrder(chat->GetListenPort()));
}

TEST_F(SessionWindows, JoiningConnectsToTheHostAtThePeersPort)
{
    int result = 0;
    auto* host = new BCPeerAddress;
    host->m_uin = 5001;
    host->m_ip = host->m_realIp = 0x0100007F;
    EXPECT_GT(JoinChat(nullptr, &m_settings, host, 6000, &result), 0);
    ASSERT_EQ(g_chatWindows.GetCount(), 1);
    BCChatRoom* room = static_cast<BCChatWindow*>(g_chatWindows.GetAt(0))->GetRoom();
    ASSERT_EQ(room->PendingCount(), 1) << "the host, being connected to";
    EXPECT_EQ(room->Pending(0)->GetUin(), 5001u);
    EXPECT_EQ(room->m_expectedUin, 5001u) << "nobody else may join first";
    // The port in both fields: a connect-back request names the host's
    // chat window by its listen port.
    EXPECT_EQ(room->Pending(0)->GetAddress()->m_port, 6000);
    EXPECT_EQ(room->Pending(0)->GetAddress()->m_listenPort, 6000);

    // No host: the window goes again, and deletes itself.
    EXPECT_EQ(JoinChat(nullptr, &m_settings, nullptr, 6000, &result), -2);
    EXPECT_EQ(g_chatWindows.GetCount(), 1);
}

TEST_F(SessionWindows, TheChatMenuOffersChatsWithoutTheContact)
{
    const uint32_t contact = 777;
    Chat("With him", {contact, 2});
    BCChatWindow* second = Chat("Without him", {3});
    Chat("Everyone left", {4}, false);
    EXPECT_EQ(CountChatsWithoutUser(contact), 1);
    EXPECT_EQ(CountChatsWithoutUser(99), 2);

    HMENU menu = CreatePopupMenu();
    BCPtrArray ports;
    EXPECT_EQ(AddChatsToMenu(menu, 33500, contact, ports), 1);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(GetMenuItemID(menu, 0), 33500u);
    char text[64];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Without him");
    int port = int(reinterpret_cast<intptr_t>(ports.GetAt(0)));
    EXPECT_EQ(port, HostOrder(second->GetListenPort()));
    EXPECT_STREQ(FindChatNameByPort(uint16_t(port)), second->GetChatName());
    EXPECT_EQ(FindChatNameByPort(1), nullptr);
    DestroyMenu(menu);
}

TEST_F(SessionWindows, ClosingEverySessionWindow)
{
    CloseAllFileSessions();
    EXPECT_EQ(g_fileSessions.GetCount(), 0) << "none open: nothing to do";

    HWND a = Chat("a", {1})->m_hWnd;
    HWND b = Chat("b", {2})->m_hWnd;
    ASSERT_GT(OpenFileSendDialog(nullptr, &m_settings, new BCPeerAddress, 5000, nullptr, "files"), 0);
    // The receiver's port in both fields: a connect-back request names his
    // transfer window by its listen port.
    EXPECT_EQ(g_sentPorts, std::make_pair(5000, 5000));
    ASSERT_EQ(OpenFileReceiveDialog(nullptr, &m_settings, "c:\\in", 1, "files", nullptr), 4600);
    ASSERT_EQ(g_fileSessions.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
        m_dialogs.push_back(static_cast<BCFileTransferDialog*>(g_fileSessions.GetAt(i)));
    for (BCFileTransferDialog* dialog : m_dialogs)
        m_windows[dialog] = dialog->m_hWnd;
    EXPECT_TRUE(IsIconic(m_dialogs[1]->m_hWnd)) << "received minimised";
    HWND dialogs[] = {m_dialogs[0]->m_hWnd, m_dialogs[1]->m_hWnd};

    CloseAllChats();
    CloseAllFileSessions();
    EXPECT_EQ(g_fileSessions.GetCount(), 0) << "the list empties at once";
    std::map<HWND, int> closes = Pump(BC_MSG_CLOSE_FILE_SESSION);
    EXPECT_EQ(closes[dialogs[0]], 1);
    EXPECT_EQ(closes[dialogs[1]], 1);
    EXPECT_FALSE(IsWindow(a)) << "chats close as their windows go";
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(g_chatWindows.GetCount(), 0);

    // Failures: a send that cannot start, a receive without a port.
    g_sendResult = 0;
    EXPECT_EQ(OpenFileSendDialog(nullptr, &m_settings, new BCPeerAddress, 5000, nullptr, "x"), -2);
    g_receivePort = 0;
    EXPECT_EQ(OpenFileReceiveDialog(nullptr, &m_settings, "c:\\in", 0, "x", nullptr), -2);
    EXPECT_EQ(g_fileSessions.GetCount(), 0);
}

namespace {

// Two owners of one machine: Ann hosts the chat Bo asked for, Bo joins it
// at the port Ann's answer carried.
class ChatLaunchers : public SessionWindows {
protected:
    void SetUp() override
    {
        SessionWindows::SetUp();
        m_ann = Owner(2001, "Ann");
        m_bo = Owner(2002, "Bo");
        m_cy = Owner(2003, "Cy");
    }
    void TearDown() override
    {
        SessionWindows::TearDown();
        g_owner = nullptr;
        for (BCOwner* owner : {m_ann, m_bo, m_cy})
            delete owner;
    }
    static BCOwner* Owner(uint32_t uin, const char* nick)
    {
        auto* owner = new BCOwner(uin);
        owner->SetNick(nick);
        owner->UpdateDisplayName();
        owner->m_ip = owner->m_realIp = 0x0100007F;
        owner->m_connectionType = 4;
        owner->m_protocolVersion = 2;
        return owner;
    }
    // The chat answer (or invitation) of the peer with its port.
    static std::unique_ptr<BCChatRequestEvent> Answer(uint32_t port)
    {
        auto answer = std::make_unique<BCChatRequestEvent>(2001, "");
        answer->m_chatPort = port;
        return answer;
    }
    static BCChatWindow* ChatAt(int i) { return static_cast<BCChatWindow*>(g_chatWindows.GetAt(i)); }
    BCOwner* m_ann = nullptr;
    BCOwner* m_bo = nullptr;
    BCOwner* m_cy = nullptr;
};

} // namespace

TEST_F(ChatLaunchers, AnAcceptedRequestHostsForTheRequesterAndTheAnswerJoinsIt)
{
    g_owner = m_ann;
    BCChatRequestEvent request(2002, "let's talk");
    const int port = HostAcceptedChat(nullptr, m_bo, &request);
    ASSERT_GT(port, 0);
    ASSERT_EQ(g_chatWindows.GetCount(), 1);
    BCChatWindow* host = ChatAt(0);
    EXPECT_EQ(HostOrder(host->GetListenPort()), port);
    EXPECT_EQ(host->GetRoom()->m_expectedUin, 2002u) << "only the requester may join first";
    EXPECT_STREQ(host->GetChatName(), "Ann");

    // A stranger is turned away before Bo arrives; the chat still waits.
    g_owner = m_cy;
    auto stranger = Answer(uint32_t(port));
    ASSERT_GT(JoinAcceptedChat(nullptr, m_ann, stranger.get()), 0);
    ASSERT_TRUE(PumpChatUntil([&] { return g_chatWindows.GetCount() == 1; })) << "the refused joiner's window closes";
    PumpChatUntil([] { return false; }, 100);
    EXPECT_EQ(guidriver::FindTopWindow("#32770", "Kiv Talkline"), nullptr) << "nobody had joined: nobody left";
    ASSERT_EQ(ChatAt(0), host);
    EXPECT_TRUE(host->GetRoom()->IsEmpty());

    g_owner = m_bo;
    auto answer = Answer(uint32_t(port));
    const int joined = JoinAcceptedChat(nullptr, m_ann, answer.get());
    ASSERT_GT(joined, 0);
    ASSERT_EQ(g_chatWindows.GetCount(), 2);
    BCChatWindow* joiner = ChatAt(1);
    EXPECT_EQ(HostOrder(joiner->GetListenPort()), joined);
    EXPECT_EQ(joiner->GetRoom()->m_expectedUin, 2001u);
    ASSERT_TRUE(PumpChatUntil(
        [&] { return host->GetRoom()->ConnectedCount() == 1 && joiner->GetRoom()->ConnectedCount() == 1; }));
    EXPECT_EQ(host->GetRoom()->Connected(0)->GetUin(), 2002u);
    EXPECT_STREQ(host->GetRoom()->Connected(0)->GetNick(), "Bo");
    EXPECT_EQ(joiner->GetRoom()->Connected(0)->GetUin(), 2001u);
    EXPECT_STREQ(joiner->GetRoom()->Connected(0)->GetNick(), "Ann");
}

TEST_F(ChatLaunchers, NoOwnerOrAPortOutsideTheRangeOpensNoWindow)
{
    auto answer = Answer(6000);
    EXPECT_EQ(HostAcceptedChat(nullptr, m_bo, answer.get()), -1) << "no owner loaded";
    EXPECT_EQ(JoinAcceptedChat(nullptr, m_ann, answer.get()), -1);
    g_owner = m_bo;
    for (uint32_t port : {0u, 65536u, 0xFFFFFFFFu}) {
        auto bad = Answer(port);
        EXPECT_EQ(JoinAcceptedChat(nullptr, m_ann, bad.get()), -1) << port;
    }
    BCEvent message;
    EXPECT_EQ(JoinAcceptedChat(nullptr, m_ann, &message), -1) << "not a chat answer";
    EXPECT_EQ(g_chatWindows.GetCount(), 0);
}

// One side each of a chat between two programs in two Wine prefixes, run
// by two_prefix.py: Ann hosts the chat Bo asked for and prints its
// port; Bo joins at it; both type a line; Bo leaves, and Ann's window asks
// its last-user question and closes. Ann's log holds the whole chat.
namespace {

const char* ChatRole() { return getenv("KIV_TWO_PREFIX_ROLE"); }

bool HasLine(BCChatRoom& room, const char* nick, const char* text)
{
    for (const BCChatLine& line : room.GetTranscript())
        if (line.nick == nick && line.text == text)
            return true;
    return false;
}

// Typed key by key, as the input would send it.
void Type(BCChatRoom& room, const char* text)
{
    for (const char* c = text; *c; ++c)
        room.Character(uint8_t(*c), 1);
}

constexpr int kCrossSteps = 40000; // about 200 s of waiting at most

std::string TempFilePath(const char* name)
{
    char folder[MAX_PATH];
    ::GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}

} // namespace

TEST_F(ChatLaunchers, TwoPrefixHost)
{
    if (!ChatRole() || strcmp(ChatRole(), "TwoPrefixHost") != 0)
        GTEST_SKIP() << "run by two_prefix.py";
    g_owner = m_ann;
    BCChatRequestEvent request(2002, "");
    const int port = HostAcceptedChat(nullptr, m_bo, &request);
    ASSERT_GT(port, 0);
    BCChatWindow* chat = ChatAt(0);
    HWND window = chat->m_hWnd;
    BCChatRoom& room = *chat->GetRoom();
    const std::string log = TempFilePath("KivChatLog-two-prefix.txt");
    room.SetLogging(true, log.c_str());
    printf("PORT %d\n", port);
    fflush(stdout);

    ASSERT_TRUE(PumpChatUntil([&] { return room.ConnectedCount() == 1; }, kCrossSteps)) << "Bo did not join";
    EXPECT_EQ(room.Connected(0)->GetUin(), 2002u);
    EXPECT_STREQ(chat->GetChatName(), "Ann, Bo");
    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(room, "Bo", "Hello Ann, Bo here"); }, kCrossSteps));

    std::string question;
    guidriver::RunWhenShown(
        "Kiv Talkline",
        [&](HWND box) {
            question = guidriver::GetText(guidriver::FindChildByClass(box, "Static"));
            guidriver::Click(::GetDlgItem(box, IDCANCEL)); // "OK"
        },
        4000000);
    Type(room, "Hi Bo, Ann here\r");
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps)) << "Bo did not leave";
    EXPECT_EQ(question, "Last user has left the chat");

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    printf("LOG\n%s\nEND\n", text.str().c_str());
    EXPECT_NE(text.str().find("Hello Ann, Bo here"), std::string::npos);
    EXPECT_NE(text.str().find("Hi Bo, Ann here"), std::string::npos);
    ::DeleteFileA(log.c_str());
}

TEST_F(ChatLaunchers, TwoPrefixJoiner)
{
    if (!ChatRole() || strcmp(ChatRole(), "TwoPrefixJoiner") != 0)
        GTEST_SKIP() << "run by two_prefix.py";
    const char* port = getenv("KIV_PEER_PORT");
    ASSERT_NE(port, nullptr);
    g_owner = m_bo;
    auto answer = Answer(uint32_t(atoi(port)));
    ASSERT_GT(JoinAcceptedChat(nullptr, m_ann, answer.get()), 0);
    BCChatWindow* chat = ChatAt(0);
    HWND window = chat->m_hWnd;
    BCChatRoom& room = *chat->GetRoom();
    ASSERT_TRUE(PumpChatUntil([&] { return room.ConnectedCount() == 1; }, kCrossSteps)) << "the host did not answer";
    EXPECT_EQ(room.Connected(0)->GetUin(), 2001u);
    EXPECT_STREQ(room.Connected(0)->GetNick(), "Ann");
    Type(room, "Hello Ann, Bo here\r");
    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(room, "Ann", "Hi Bo, Ann here"); }, kCrossSteps));
    chat->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps));
}

// The real window against chat members written in Python, run by
// python_window_chat.py: a window that hosts two members who vote its
// user out, a window that joins a chat of three and votes in it both ways,
// and a window that asks a host it cannot reach to connect back.
namespace {

// Answers each chat box as its user would (OK, the question's yes) and
// keeps caption and text in the order they came.
struct BoxAnswers {
    std::vector<std::pair<std::string, std::string>> seen;
    std::set<HWND> answered;
    bool stop = false;
    std::vector<std::string> Texts(const std::string& caption) const
    {
        std::vector<std::string> texts;
        for (const auto& box : seen)
            if (box.first == caption)
                texts.push_back(box.second);
        return texts;
    }
};

std::shared_ptr<BoxAnswers> AnswerChatBoxes()
{
    auto boxes = std::make_shared<BoxAnswers>();
    guidriver::RunOnTimer([boxes] {
        if (boxes->stop)
            return true;
        for (const char* caption : {"You Were Kicked", "User Was Kicked", "User Not Kicked", "User Left",
                                    "Remove User ?", "Kick User?", "Kiv Talkline"}) {
            HWND box = guidriver::FindTopWindow("#32770", caption);
            if (!box || !::IsWindowVisible(box) || !boxes->answered.insert(box).second)
                continue;
            const bool last = strcmp(caption, "Kiv Talkline") == 0; // its "OK" is IDCANCEL
            HWND text = last ? guidriver::FindChildByClass(box, "Static") : ::GetDlgItem(box, IDC_CHAT_BOX_TEXT);
            boxes->seen.emplace_back(caption, guidriver::GetText(text));
            guidriver::Click(::GetDlgItem(box, last ? IDCANCEL : IDOK));
        }
        return false;
    });
    return boxes;
}

using Box = std::pair<std::string, std::string>;

// The request to connect back that a chat window hands its owner (the
// core's command window) for the server; null when none comes.
std::unique_ptr<BCProtocolPacket> TakeConnectBackRequest(CollectorWindow& core)
{
    std::unique_ptr<BCProtocolPacket> asked;
    PumpChatUntil([&] {
        for (const PostedMessage& m : core.Drain())
            if (m.message == B_MSG_SOCKETS_EVENT && m.wParam == BC_LISTENER_ASK_PEER)
                asked.reset(reinterpret_cast<BCProtocolPacket*>(m.lParam));
        return asked != nullptr;
    });
    return asked;
}

// The core's command window as the session windows know it: what they
// report goes to the core's handling of listener reports.
class CoreCommandWindow {
public:
    CoreCommandWindow()
    {
        static const ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = ::GetModuleHandleA(nullptr);
            wc.lpszClassName = "KivTestCoreCommands";
            return ::RegisterClassA(&wc);
        }();
        (void)atom;
        m_hwnd = ::CreateWindowExA(0, "KivTestCoreCommands", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    }
    ~CoreCommandWindow() { ::DestroyWindow(m_hwnd); }
    CWnd* Window() const { return CWnd::FromHandle(m_hwnd); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == B_MSG_SOCKETS_EVENT) {
            OnSocketsEvent(wParam, lParam);
            return 0;
        }
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    HWND m_hwnd = nullptr;
};

// A host at another address who takes no connections.
void MakeUnreachable(BCOwner& host)
{
    host.m_ip = host.m_realIp = 0x0200007F;
    host.m_connectionType = BC_CONN_NO_INCOMING;
}

// Bo's window and the Python member it was opened with.
class ChatWithPython : public ChatLaunchers {
protected:
    void SetUp() override
    {
        ChatLaunchers::SetUp();
        if (!getenv("KIV_CHAT_DIR"))
            GTEST_SKIP() << "run by python_window_chat.py";
        g_owner = m_bo;
    }
    BCOwner& Member(uint32_t uin, const char* nick)
    {
        m_member.reset(Owner(uin, nick));
        return *m_member;
    }
    // Hosts for the member; the chat's port.
    int Host(CWnd* owner = nullptr)
    {
        BCChatRequestEvent request(m_member->m_uin, "");
        return Opened(HostAcceptedChat(owner, m_member.get(), &request));
    }
    // Joins the member's chat at his port.
    int Join(int port, CWnd* owner = nullptr)
    {
        auto answer = Answer(uint32_t(port));
        return Opened(JoinAcceptedChat(owner, m_member.get(), answer.get()));
    }
    int Opened(int port)
    {
        if (port > 0 && g_chatWindows.GetCount() == 1) {
            chat = ChatAt(0);
            window = chat->m_hWnd;
            room = chat->GetRoom();
        }
        return port;
    }
    std::unique_ptr<BCOwner> m_member;
    BCChatWindow* chat = nullptr;
    HWND window = nullptr;
    BCChatRoom* room = nullptr;
};

} // namespace

// Bo hosts for Pia; Quin joins too. Pia asks Quin to remove Bo, both say
// yes: Bo reads that he was kicked, both leave him, and his window asks its
// last-user question and closes.
TEST_F(ChatWithPython, MembersVoteTheWindowsUserOut)
{
    Member(5001, "Pia");
    const int port = Host();
    ASSERT_GT(port, 0);
    const std::string log = TempFilePath("KivChatLog-voted-out.txt");
    room->SetLogging(true, log.c_str());
    auto boxes = AnswerChatBoxes();
    PublishChatFile("vote.port", std::to_string(port));

    ASSERT_TRUE(PumpChatUntil(
        [&] { return HasLine(*room, "Pia", "Hello Bo") && HasLine(*room, "Quin", "Hi from Quin"); }, kCrossSteps));
    EXPECT_STREQ(chat->GetChatName(), "Bo, Pia, Quin");
    Type(*room, "Hello both\r");
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps)) << "voted out, the chat stays";
    PublishChatFile("vote.done", "");
    boxes->stop = true;

    // Between the two, at most Pia's leaving while Quin was still there.
    ASSERT_GE(boxes->seen.size(), 2u);
    EXPECT_EQ(boxes->seen.front(), Box("You Were Kicked", "You Were Kicked.      \nFor - 2\nAgainst - 1"));
    EXPECT_EQ(boxes->seen.back(), Box("Kiv Talkline", "Last user has left the chat"));
    for (size_t i = 1; i + 1 < boxes->seen.size(); ++i)
        EXPECT_EQ(boxes->seen[i], Box("User Left", "User Pia has left the chat"));
    // The log holds the whole chat.
    const std::string text = ReadFileBytes(log);
    for (const char* line : {"<Pia> Hello Bo", "<Quin> Hi from Quin", "<Bo> Hello both"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    ::DeleteFileA(log.c_str());
}

// Bo joins Pia's chat with Quin, Rae and Uma in it. Pia asks to remove Rae
// and Bo says yes: Pia's outcome drops Rae here. Then Bo asks to remove
// Quin: Pia and Uma are asked and agree, Quin is told. Then Bo asks about
// Uma, who leaves first: the vote ends with no outcome. Bo leaves at last.
TEST_F(ChatWithPython, MembersTakeTheJoiningWindowIntoTheirVotes)
{
    const int piaPort = atoi(AwaitChatFile("join.port").c_str());
    Member(5001, "Pia");
    ASSERT_GT(Join(piaPort), 0);
    auto boxes = AnswerChatBoxes();

    ASSERT_TRUE(PumpChatUntil(
        [&] {
            return HasLine(*room, "Pia", "Pia here") && HasLine(*room, "Quin", "Quin here")
                   && HasLine(*room, "Rae", "Rae here") && HasLine(*room, "Uma", "Uma here");
        },
        kCrossSteps));
    EXPECT_EQ(room->ConnectedCount(), 4);
    Type(*room, "Bo here\r");

    ASSERT_TRUE(PumpChatUntil([&] { return !room->FindConnected(5003) && !boxes->Texts("User Was Kicked").empty(); },
                              kCrossSteps));
    EXPECT_EQ(boxes->Texts("Remove User ?"), std::vector<std::string>{"Remove user Rae ?\n(msg from user Pia)"});
    EXPECT_EQ(boxes->Texts("User Was Kicked").front(), "User Rae Kicked.      \nFor - 2\nAgainst - 1");
    EXPECT_EQ(room->ConnectedCount(), 3);

    chat->OpenKickDialog();
    BCChatKickDialog* kick = chat->GetKickDialog();
    ASSERT_NE(kick, nullptr);
    ASSERT_TRUE(kick->Confirm(5002));
    ASSERT_TRUE(PumpChatUntil(
        [&] {
            return !room->FindConnected(5002) && !chat->GetKickDialog() && boxes->Texts("User Was Kicked").size() == 2;
        },
        kCrossSteps));
    EXPECT_EQ(boxes->Texts("User Was Kicked").back(), "User Quin Kicked.      \nFor - 3\nAgainst - 1");
    EXPECT_STREQ(chat->GetChatName(), "Bo, Pia, Uma");

    chat->OpenKickDialog();
    ASSERT_NE(chat->GetKickDialog(), nullptr);
    ASSERT_TRUE(chat->GetKickDialog()->Confirm(5004));
    ASSERT_TRUE(PumpChatUntil([&] { return !room->FindConnected(5004) && !chat->GetKickDialog(); }, kCrossSteps))
        << "the dialog closes when its target leaves";
    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(*room, "Pia", "late"); }, kCrossSteps));
    EXPECT_EQ(boxes->Texts("User Was Kicked").size(), 2u);
    EXPECT_TRUE(boxes->Texts("User Not Kicked").empty());
    EXPECT_STREQ(chat->GetChatName(), "Bo, Pia");

    chat->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps));
    boxes->stop = true;
}

// Sam takes no connections and sits at another address: Bo's window asks
// him, through its owner (the core, which hands it to the server), to
// connect back to the chat's own port; Sam does, and they talk.
TEST_F(ChatWithPython, AnUnreachableHostConnectsBackToTheJoiningWindow)
{
    const int samPort = atoi(AwaitChatFile("back.port").c_str());
    MakeUnreachable(Member(5005, "Sam"));
    CollectorWindow core;
    const int port = Join(samPort, CWnd::FromHandle(core.Handle()));
    ASSERT_GT(port, 0);

    std::unique_ptr<BCProtocolPacket> asked = TakeConnectBackRequest(core);
    ASSERT_NE(asked, nullptr) << "no request to connect back";
    // Who is asked, where to connect, and which of his windows it is for.
    asked->Seek(0);
    EXPECT_EQ(uint32_t(asked->ReadLong()), 5005u);
    EXPECT_EQ(uint32_t(asked->ReadLong()), 0x0100007Fu);
    const int32_t back = asked->ReadLong();
    EXPECT_EQ(back, port) << "to the chat's own port";
    asked->ReadByte();
    EXPECT_EQ(asked->ReadLong(), samPort) << "the host's chat port names his chat window";
    EXPECT_EQ(asked->ReadLong(), port);
    PublishChatFile("back.ask", "127.0.0.1:" + std::to_string(back));

    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(*room, "Sam", "Sam here"); }, kCrossSteps));
    EXPECT_EQ(room->ConnectedCount(), 1);
    EXPECT_STREQ(chat->GetChatName(), "Bo, Sam");
    Type(*room, "Bo here\r");
    chat->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps));
}

// Bo hosts for Tia, whom nobody can reach: her request to connect back
// comes through the server, and the core hands it to the chat window; the
// window connects to her, greets, and she joins over that connection. One
// who answers there in her name's place is refused.
TEST_F(ChatWithPython, TheHostingWindowConnectsBackToAnUnreachableJoiner)
{
    Member(5006, "Tia");
    CoreCommandWindow core;
    const int port = Host(core.Window());
    ASSERT_GT(port, 0);
    int impostorPort = 0, tiaPort = 0;
    ASSERT_EQ(sscanf(AwaitChatFile("ask.port").c_str(), "%d %d", &impostorPort, &tiaPort), 2);

    // The server's relay of her request, as the core takes it: to the
    // session window whose port it names.
    auto askToConnectBack = [&](int to) {
        BCProtocolPacket relay;
        relay.WriteLong(5006);
        relay.WriteLong(0x0100007F);
        relay.WriteLong(to);
        relay.WriteByte(4);
        relay.WriteLong(port);
        relay.WriteLong(to);
        relay.WriteShort(2);
        relay.Seek(0);
        OnServerRelayReply(relay);
    };
    // Someone else answers there: turned away, the chat waits on.
    askToConnectBack(impostorPort);
    AwaitChatFile("impostor.done");
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_TRUE(room->IsEmpty());
    askToConnectBack(tiaPort);

    ASSERT_TRUE(PumpChatUntil([&] { return HasLine(*room, "Tia", "Tia here"); }, kCrossSteps));
    EXPECT_STREQ(chat->GetChatName(), "Bo, Tia");
    Type(*room, "Bo here\r");
    chat->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpChatUntil([&] { return !::IsWindow(window); }, kCrossSteps));
}

// A host who never connects back: the join waits four minutes by the
// clock, counted at the core's ticks, then its window goes.
TEST_F(ChatLaunchers, AJoinThatIsNeverConnectedBackEndsAfterFourMinutes)
{
    BCClock::Freeze(1800000000, 5000000);
    g_owner = m_bo;
    std::unique_ptr<BCOwner> sam(Owner(5005, "Sam"));
    MakeUnreachable(*sam);
    CollectorWindow core;
    auto answer = Answer(4321);
    ASSERT_GT(JoinAcceptedChat(CWnd::FromHandle(core.Handle()), sam.get(), answer.get()), 0);
    HWND window = ChatAt(0)->m_hWnd;
    ASSERT_NE(TakeConnectBackRequest(core), nullptr);

    const struct {
        uint64_t advance;
        bool open;
    } ticks[] = {{239000, true}, {999, true}, {2, false}};
    for (const auto& t : ticks) {
        BCClock::Advance(t.advance);
        ::SendMessageA(window, B_MSG_LISTENER_COMMAND, BC_LISTENER_TICK, 0);
        EXPECT_EQ(PumpChatUntil([&] { return !::IsWindow(window); }, t.open ? 50 : 4000), !t.open) << t.advance;
    }
    BCClock::Release();
}

// Two real windows: Ann hosts for Bo and takes no connections; Bo's
// window asks her, through the server, to connect back. The server's part
// is played here as it is built: the request's UIN becomes the asker's and
// it goes to Ann's core, which hands it to her chat window by its port.
TEST_F(ChatLaunchers, AHostWhoTakesNoConnectionsConnectsBackThroughTheCores)
{
    CoreCommandWindow annCore;
    g_owner = m_ann;
    BCChatRequestEvent request(2002, "");
    const int hostPort = HostAcceptedChat(annCore.Window(), m_bo, &request);
    ASSERT_GT(hostPort, 0);
    BCChatWindow* host = ChatAt(0);

    // Bo is seen by the server at another address; Ann as unreachable.
    g_owner = m_bo;
    m_bo->m_ip = m_bo->m_realIp = 0x0300007F;
    m_ann->m_connectionType = BC_CONN_NO_INCOMING;
    CollectorWindow boCore;
    auto answer = Answer(uint32_t(hostPort));
    ASSERT_GT(JoinAcceptedChat(CWnd::FromHandle(boCore.Handle()), m_ann, answer.get()), 0);
    BCChatWindow* joiner = ChatAt(1);
    std::unique_ptr<BCProtocolPacket> asked = TakeConnectBackRequest(boCore);
    ASSERT_NE(asked, nullptr);

    BCProtocolPacket relay;
    asked->Seek(4);
    relay.WriteLong(2002);
    for (int i = 0; i < 2; ++i)
        relay.WriteLong(asked->ReadLong());
    relay.WriteByte(asked->ReadByte());
    for (int i = 0; i < 2; ++i)
        relay.WriteLong(asked->ReadLong());
    relay.WriteShort(asked->ReadShort());
    relay.Seek(0);
    OnServerRelayReply(relay);

    BCChatRoom& annRoom = *host->GetRoom();
    BCChatRoom& boRoom = *joiner->GetRoom();
    ASSERT_TRUE(PumpChatUntil([&] { return annRoom.ConnectedCount() == 1 && boRoom.ConnectedCount() == 1; }))
        << "no chat over the connection back";
    EXPECT_EQ(annRoom.Connected(0)->GetUin(), 2002u);
    EXPECT_EQ(boRoom.Connected(0)->GetUin(), 2001u);
    Type(boRoom, "Bo through the connection back\r");
    Type(annRoom, "Ann too\r");
    EXPECT_TRUE(PumpChatUntil(
        [&] { return HasLine(annRoom, "Bo", "Bo through the connection back") && HasLine(boRoom, "Ann", "Ann too"); }));
}
