// The session-window lists against small real windows that keep the chat
// window's and the file-transfer dialog's promises: the chat menu with its
// ports, the counts, finding a chat by port, and closing every session.
#include "BCChatWindow.h"
#include "BCFileTransferDialog.h"
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include "SessionWindows.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class SessionTestApp : public CWinApp {
public:
    SessionTestApp() : CWinApp("Session Window Tests") {}
};
SessionTestApp g_app;

struct ChatState {
    std::string name;
    uint16_t port = 0; // network order
    BCChatRoom room{nullptr, nullptr};
};
std::map<const void*, ChatState> g_chats;
int g_nextPort = 4500;    // 0: no port can be opened
int g_connectResult = 1;  // ConnectToHost
int g_sendResult = 7;     // StartSending
int g_receivePort = 4600; // StartReceiving
std::vector<int> g_startFlags;

ChatState& StateOf(const void* window) { return g_chats[window]; }

uint16_t NetworkOrder(int port) { return uint16_t((port & 0xFF) << 8 | (port >> 8 & 0xFF)); }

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

BCChatWindow::BCChatWindow(CWnd*, BCNetSettings* session, const char* title)
{
    ChatState& state = StateOf(this);
    state.name = title ? title : session ? session->GetDisplayName() : "";
    RegisterChatWindow(this);
}

BCChatWindow::~BCChatWindow()
{
    UnregisterChatWindow(this);
    g_chats.erase(this);
}

int BCChatWindow::ConnectToHost(BCPeerAddress* peer)
{
    delete peer;
    return g_connectResult;
}

void BCChatWindow::ShowStartDialog(int flag) { g_startFlags.push_back(flag); }

int BCChatWindow::StartListening()
{
    StateOf(this).port = NetworkOrder(g_nextPort);
    return g_nextPort;
}

const char* BCChatWindow::GetChatName() const { return g_chats[this].name.c_str(); }
uint16_t BCChatWindow::GetListenPort() const { return g_chats[this].port; }
BCChatRoom* BCChatWindow::GetRoom() { return &StateOf(this).room; }

BCFileTransferDialog::BCFileTransferDialog(CWnd* parent) : BCTransferProgressDialog(parent) {}
BCFileTransferDialog::~BCFileTransferDialog() { ForgetFileSession(this); }
BOOL BCFileTransferDialog::CreateModeless(UINT templateId) { return Create(templateId, nullptr); }

int BCFileTransferDialog::StartSending(CWnd*, BCNetSettings*, BCPeerAddress* peer, BCFileList*, const char*)
{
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
        g_nextPort = 4500;
        g_connectResult = 1;
        g_sendResult = 7;
        g_receivePort = 4600;
        g_startFlags.clear();
        m_settings.SetDisplayName("Chat of Ann");
    }
    void TearDown() override
    {
        while (g_chatWindows.GetCount() > 0) {
            auto* chat = static_cast<BCChatWindow*>(g_chatWindows.GetAt(0));
            if (chat->m_hWnd)
                chat->DestroyWindow();
            delete chat;
        }
        // The dialogs delete themselves when their windows go.
        for (BCFileTransferDialog* dialog : m_dialogs)
            if (::IsWindow(m_windows[dialog]))
                ::DestroyWindow(m_windows[dialog]);
        g_fileSessions.RemoveAll();
    }
    BCChatWindow* Chat(const char* title, int port, std::set<uint32_t> participants, bool connected = true)
    {
        g_nextPort = port;
        int result = 0;
        BCChatWindow* chat = CreateChatWindow(nullptr, &m_settings, &result, title);
        EXPECT_EQ(result, port);
        if (chat) {
            AddMembers(StateOf(chat).room, participants, connected);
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
    BCChatWindow* chat = CreateChatWindow(nullptr, &m_settings, &result, nullptr);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(result, 4500);
    char caption[64];
    GetWindowTextA(chat->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Chat of Ann");
    EXPECT_NE(GetMenu(chat->m_hWnd), nullptr);
    RECT r;
    GetWindowRect(chat->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_EQ(g_chatWindows.GetCount(), 1);

    BCChatWindow* hosted = HostChat(nullptr, &m_settings, 1, &result);
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(g_startFlags, std::vector<int>{1});

    // No port: the window goes again.
    g_nextPort = 0;
    EXPECT_EQ(CreateChatWindow(nullptr, &m_settings, &result, "x"), nullptr);
    EXPECT_EQ(result, -2);
}

TEST_F(SessionWindows, JoiningConnectsToTheHostAtThePeersPort)
{
    int result = 0;
    EXPECT_EQ(JoinChat(nullptr, &m_settings, new BCPeerAddress, 6000, &result), 4500);
    EXPECT_EQ(g_startFlags, std::vector<int>{0});
    int before = g_chatWindows.GetCount();
    g_connectResult = 0;
    EXPECT_EQ(JoinChat(nullptr, &m_settings, new BCPeerAddress, 6000, &result), -2);
    EXPECT_EQ(g_chatWindows.GetCount(), before + 1) << "its object stays until its owner deletes it";
    auto* failed = static_cast<BCChatWindow*>(g_chatWindows.GetAt(before));
    EXPECT_EQ(failed->m_hWnd, nullptr) << "but its window is gone";
}

TEST_F(SessionWindows, TheChatMenuOffersChatsWithoutTheContact)
{
    const uint32_t contact = 777;
    Chat("With him", 4501, {contact, 2});
    BCChatWindow* second = Chat("Without him", 4502, {3});
    Chat("Everyone left", 4503, {4}, false);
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
    EXPECT_EQ(port, 4502);
    EXPECT_STREQ(FindChatNameByPort(uint16_t(port)), second->GetChatName());
    EXPECT_EQ(FindChatNameByPort(1), nullptr);
    DestroyMenu(menu);
}

TEST_F(SessionWindows, ClosingEverySessionWindow)
{
    CloseAllFileSessions();
    EXPECT_EQ(g_fileSessions.GetCount(), 0) << "none open: nothing to do";

    BCChatWindow* a = Chat("a", 4501, {1});
    BCChatWindow* b = Chat("b", 4502, {2});
    ASSERT_GT(OpenFileSendDialog(nullptr, &m_settings, new BCPeerAddress, 5000, nullptr, "files"), 0);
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
    EXPECT_EQ(a->m_hWnd, nullptr) << "chats close as their windows go";
    EXPECT_EQ(b->m_hWnd, nullptr);

    // Failures: a send that cannot start, a receive without a port.
    g_sendResult = 0;
    EXPECT_EQ(OpenFileSendDialog(nullptr, &m_settings, new BCPeerAddress, 5000, nullptr, "x"), -2);
    g_receivePort = 0;
    EXPECT_EQ(OpenFileReceiveDialog(nullptr, &m_settings, "c:\\in", 0, "x", nullptr), -2);
    EXPECT_EQ(g_fileSessions.GetCount(), 0);
}
