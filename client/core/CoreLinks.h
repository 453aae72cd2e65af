// What contacts, dispatch, periodic work and incoming events ask of the
// sign-in and of the request list: one installable set, so that each side
// is built and tested on its own. The sign-in installs its own; the base
// keeps the waiting-window replies working on g_pendingRequests and does
// nothing else.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCProtocolPacket;
class BCSessionProxy;
class BCSocketsProxy;
class CWnd;

class BCCoreLinks {
public:
    virtual ~BCCoreLinks() = default;

    // The proxies of the running threads; null while none runs.
    virtual BCSessionProxy* SessionProxy() { return nullptr; }
    virtual BCSocketsProxy* SocketsProxy() { return nullptr; }
    // The command window the network threads report to.
    virtual HWND CommandWindow() { return nullptr; }
    // The main window (parent of the core's windows); null before it exists.
    virtual CWnd* MainWindow() { return nullptr; }

    // Sign-in.
    virtual bool IsLoggedIn();
    virtual void OnLoginAccepted(BCProtocolPacket& packet);
    virtual void OnLoginWrongPassword(BCProtocolPacket& packet);
    virtual void OnLoginRefusedText(BCProtocolPacket& packet);
    virtual void HandleConnectionLost(int code);
    virtual void GoOffline(int full, int failPending);
    virtual void GoOnline(CWnd* window, int userInitiated, int setOnlineStatus);
    virtual void RequestLogin(CWnd* window);
    virtual void SendPostLoginRequests();
    virtual void SaveOwnerPrefsGroup(int group);
    virtual void ReloadOwner(BCContact* user);
    virtual bool IsRegistrationWizardOpen();

    // Request list.
    virtual bool NotifyWaitingWindow(uint16_t sequence, UINT message, WPARAM code);
    virtual void ForwardReplyPacket(BCProtocolPacket& packet, UINT message, WPARAM code, bool drop);
    virtual void RejectWaitingRequest(BCProtocolPacket& packet);
    virtual void FailRequest(BCProtocolPacket& packet, WPARAM code);
    virtual void OnRequestAcked(BCProtocolPacket& packet);
    virtual void CompleteMessageRequest(BCProtocolPacket& packet, WPARAM code, int mode);
    virtual void RequestServerRelay(int32_t first, int32_t second, int32_t third);
    virtual void RequestMailCheck(const char* server, const char* account, const char* password, CWnd* window);
    virtual void SendVisibilityIfOnline();
    virtual void ResumePeerRequests(BCContact* contact);
    virtual void ResumeAllPeerRequests();
    virtual void SendNextPeerRequest();
    // Resolves a send-later event of this sequence; true when one was found.
    virtual bool IsPeerRequestPending(int32_t sequence, WPARAM code);
    virtual void SweepPendingRequests(int elapsed);
};

BCCoreLinks& CoreLinks();
// Null puts the base back.
void SetCoreLinks(BCCoreLinks* links);
