// The network threads as the start-up makes them: the sockets thread keeps
// the settings record it was given and writes to it with every settings
// order, long after the start-up has returned; and the program's end logs
// the owner off before the session thread is gone.
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientMessages.h"
#include "ClientStartup.h"
#include "CoreState.h"
#include "NetworkThreads.h"
#include "PeerCodes.h"
#include "ProtocolCodes.h"
#include "SessionRig.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// The command window: keeps the port of the sockets thread's answer to a
// settings order.
int g_answeredPort = -1;

LRESULT CALLBACK CommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == B_MSG_SOCKETS && wParam == WPARAM(BC_SOCK_CONNECTED) && lParam) {
        auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
        packet->Seek(0);
        packet->ReadShort();
        g_answeredPort = packet->ReadLong();
        delete packet;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeCommandWindow()
{
    WNDCLASSA type{};
    type.lpfnWndProc = CommandProc;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "KivNetworkThreadsCommand";
    RegisterClassA(&type);
    return CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
}

// The start-up's call, in a frame of its own that is gone afterwards.
__attribute__((noinline)) int StartInAFrameOfItsOwn(HWND window) { return StartNetworkThreads(window, 0, 0); }

constexpr size_t GUARD_SIZE = 64 * 1024;
constexpr unsigned char GUARD_BYTE = 0x5A;

// Over the stack where the start-up ran: a known pattern while the sockets
// thread takes a settings order; true when the pattern is still whole.
__attribute__((noinline)) bool SettingsOrderLeavesTheStackAlone(bool* answered)
{
    volatile unsigned char guard[GUARD_SIZE];
    for (size_t i = 0; i < GUARD_SIZE; ++i)
        guard[i] = GUARD_BYTE;
    g_answeredPort = -1;
    g_socketsProxy->SendSettings(1001, 0x0100007F, 0x0100007F, 0, 4, -1, -1, -1, 1080, 0, 4, 0, "", "");
    // The answer comes back as a posted message; a thread that never answers
    // ends the wait after a generous bound.
    const DWORD start = GetTickCount();
    while (g_answeredPort < 0 && GetTickCount() - start < 30000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    *answered = g_answeredPort >= 0;
    for (size_t i = 0; i < GUARD_SIZE; ++i)
        if (guard[i] != GUARD_BYTE)
            return false;
    return true;
}

} // namespace

TEST(NetworkThreads, TheSocketsThreadsSettingsOutliveTheStart)
{
    HWND window = MakeCommandWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(StartInAFrameOfItsOwn(window), 1);
    bool answered = false;
    EXPECT_TRUE(SettingsOrderLeavesTheStackAlone(&answered)) << "the sockets thread wrote into a finished frame";
    EXPECT_TRUE(answered);
    EXPECT_GT(g_answeredPort, 0) << "the thread listens on a port of its own";
    // Ends both threads; the sockets thread frees its record.
    ResetNetworkProxies(1);
    DestroyWindow(window);
}

// The main window's close and the program's exit, in the order they run:
// the server hears the user's own log-off, sent before the threads ended.
TEST(NetworkThreads, TheProgramsEndLogsTheOwnerOffFirst)
{
    ScriptedServer server;
    ReportWindow reports;
    ASSERT_TRUE(reports.CreateHidden());
    ASSERT_EQ(StartNetworkThreads(reports.m_hWnd, 0, 0), 1);
    ASSERT_TRUE(ConnectAndSendLogin(*g_sessionProxy, reports, server.Port(), &g_connectSequence));
    g_sessionProxy->SetConnectPending(0);
    Datagram sent;
    ASSERT_TRUE(server.Receive(&sent));
    ASSERT_EQ(sent.Command(), BC_CMD_LOGIN);
    server.Send(BC_CMD_ACK, sent.Sequence(), 2001);

    CloseOwnerSession();
    ResetNetworkProxies(1);
    g_connectSequence = 0;
    // Both threads are gone: whatever they sent is waiting already.
    bool loggedOff = false;
    for (const Datagram& d : server.Drain(200))
        if (d.Command() == BC_CMD_LOGOFF) {
            loggedOff = true;
            EXPECT_EQ(d.Uin(), 2001u);
            EXPECT_EQ(d.Sequence(), 0);
            Bytes reason = StreamString("B_USER_DISCONNECTED");
            Append(reason, {5}, 2);
            EXPECT_EQ(d.Body(), reason);
        }
    EXPECT_TRUE(loggedOff);
}
