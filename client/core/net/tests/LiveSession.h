// Owner 2001 signed in on a running Hubrin through the client's own session
// thread, for the window tests that talk to the server: once signed in,
// the session's reports go to the core's dispatcher as in the program.
#pragma once
#include "Dispatch.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "ProtocolCodes.h"
#include "SessionRig.h"

// The command window: the sign-in's reports are kept for the test, then
// everything goes to the core's dispatcher.
class LiveCommandWindow : public ReportWindow {
public:
    bool dispatching = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_SESSION && dispatching) {
            DispatchSessionEvent(wParam, lParam);
            return 0;
        }
        return ReportWindow::WindowProc(message, wParam, lParam);
    }
};

class LiveSession {
public:
    // Connects, signs in, goes on line with an empty contact list and makes
    // the session the core's; false when a step got no answer.
    bool SignIn(uint16_t port)
    {
        if (!command.CreateHidden() || proxy.Start(command.m_hWnd) != 1)
            return false;
        g_sessionProxy = &proxy;
        proxy.SetOwnerUin(2001);
        if (!ConnectAndSendLogin(proxy, command, port)
            || !command.PumpUntil([this] { return command.Find(B_SESS_PACKET, BC_CMD_LOGIN_ANSWER) != nullptr; }))
            return false;
        proxy.SetState(1);
        proxy.SendContactList({});
        if (!command.PumpUntil([this] { return command.Find(B_SESS_PACKET, BC_CMD_CONTACT_LIST_DONE) != nullptr; }))
            return false;
        command.Clear();
        command.dispatching = true;
        return true;
    }
    // Signs off and lets the core forget the session.
    ~LiveSession()
    {
        command.dispatching = false;
        proxy.Disconnect(0);
        command.PumpFor(300);
        proxy.Stop();
        command.Clear();
        g_pendingRequests.ForgetAll();
        if (g_sessionProxy == &proxy)
            g_sessionProxy = nullptr;
    }

    LiveCommandWindow command;
    BCSessionProxy proxy;
};
