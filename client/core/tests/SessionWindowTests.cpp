// The session-window lists against real chat windows on 127.0.0.1 and
// small file-transfer dialogs that keep the real one's promises: the chat
// menu with its ports, the counts, finding a chat by port, and closing
// every session.
#include "BCChatWindow.h"
#include "BCFileTransferDialog.h"
#include "BCWinsock.h"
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

int g_sendResult = 7;     // StartSending
int g_receivePort = 4600; // StartReceiving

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
