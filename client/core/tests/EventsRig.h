// What the dispatch, incoming-event and periodic-work tests share: a
// current owner, windows that record what the core posts them, the
// command window that hands the threads' reports to the dispatchers, and
// links that record what the core asks of the sign-in.
#pragma once
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSessionProxy.h"
#include "CoreLinks.h"
#include "Framework.h"
#include <gtest/gtest.h>
#include <memory>
#include <functional>
#include <string>
#include <vector>

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A hidden window that keeps every private message it gets (packets and
// records it is handed stay its own until Clear).
class RecorderWindow : public CWnd {
public:
    ~RecorderWindow() override;
    BOOL CreateHidden();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int Count(UINT message) const;
    const PostedMessage* Last(UINT message) const;
    void Clear();

    std::vector<PostedMessage> posted;
};

// The core's command window for the tests: 1103, 1100, 1028 and 1101 go
// to the dispatchers.
class DispatchWindow : public CWnd {
public:
    ~DispatchWindow() override;
    BOOL CreateHidden();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int handled = 0;
};

class RecordingLinks : public BCCoreLinks {
public:
    BCSessionProxy* SessionProxy() override { return session; }
    BCSocketsProxy* SocketsProxy() override { return sockets; }
    HWND CommandWindow() override { return command; }
    bool IsLoggedIn() override { return loggedIn; }
    void OnLoginAccepted(BCProtocolPacket&) override { calls.push_back("OnLoginAccepted"); }
    void OnLoginWrongPassword(BCProtocolPacket&) override { calls.push_back("OnLoginWrongPassword"); }
    void OnLoginRefusedText(BCProtocolPacket&) override { calls.push_back("OnLoginRefusedText"); }
    void HandleConnectionLost(int code) override { calls.push_back("HandleConnectionLost " + std::to_string(code)); }
    void GoOffline(int full, int failPending) override
    {
        calls.push_back("GoOffline " + std::to_string(full) + " " + std::to_string(failPending));
    }
    void GoOnline(CWnd*, int userInitiated, int) override
    {
        calls.push_back("GoOnline " + std::to_string(userInitiated));
    }
    void RequestLogin(CWnd*) override { calls.push_back("RequestLogin"); }
    void SendPostLoginRequests() override { calls.push_back("SendPostLoginRequests"); }
    void SaveOwnerPrefsGroup(int group) override { calls.push_back("SaveOwnerPrefsGroup " + std::to_string(group)); }
    void FailRequest(BCProtocolPacket& packet, WPARAM code) override
    {
        calls.push_back("FailRequest " + std::to_string(code) + " " + std::to_string(packet.m_command));
    }
    void RejectWaitingRequest(BCProtocolPacket& packet) override
    {
        calls.push_back("RejectWaitingRequest " + std::to_string(packet.m_requestSequence));
    }
    void OnRequestAcked(BCProtocolPacket& packet) override
    {
        calls.push_back("OnRequestAcked " + std::to_string(packet.m_command));
    }
    void CompleteMessageRequest(BCProtocolPacket&, WPARAM code, int) override
    {
        calls.push_back("CompleteMessageRequest " + std::to_string(code));
    }
    void RequestServerRelay(int32_t a, int32_t b, int32_t c) override
    {
        calls.push_back("RequestServerRelay " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void RequestMailCheck(const char*, const char*, const char*, CWnd*) override
    {
        calls.push_back("RequestMailCheck");
    }
    void ResumePeerRequests(BCContact* contact) override
    {
        calls.push_back("ResumePeerRequests " + std::to_string(contact->GetUin()));
    }
    void SendNextPeerRequest() override { calls.push_back("SendNextPeerRequest"); }
    void SweepPendingRequests(int) override { ++sweeps; }
    void ShowMessage(const char* text, const char*) override { calls.push_back(std::string("ShowMessage ") + text); }
    void SetStatusDisplay(int status) override { calls.push_back("SetStatusDisplay " + std::to_string(status)); }
    uint32_t HostAcceptedChat(BCContact*, BCEvent*) override
    {
        calls.push_back("HostAcceptedChat");
        return uint32_t(chatResult);
    }
    int Count(const std::string& call) const;

    BCSessionProxy* session = nullptr;
    BCSocketsProxy* sockets = nullptr;
    HWND command = nullptr;
    bool loggedIn = false;
    int sweeps = 0;
    int32_t chatResult = 0; // a hosted chat's port, or -1 / -2
    std::vector<std::string> calls;
};

// Handles messages until the predicate holds or the limit passed.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 10000);
void PumpPending();

class BCSocketsProxy;

// An owner 2001 is current with default preferences and no files; the
// recorder stands for waiting windows and the sockets thread.
class CoreEventsTest : public ::testing::Test {
protected:
    CoreEventsTest();
    ~CoreEventsTest() override;
    void SetUp() override;
    void TearDown() override;
    // A contact on the list in the given state.
    BCContact* AddContact(uint32_t uin, int32_t state);
    // The recorder waits on the request of this sequence.
    void Wait(uint16_t sequence, int32_t key = 0);
    // A server packet as the session thread hands it on.
    static BCProtocolPacket* ServerPacket(uint16_t command, uint16_t requestSequence, const std::vector<uint8_t>& body,
                                          uint32_t uin = 2001);

    RecordingLinks m_links;
    RecorderWindow m_waiting;
    RecorderWindow m_socketsWindow;
    DispatchWindow m_command;
    std::unique_ptr<BCSocketsProxy> m_sockets;
};
