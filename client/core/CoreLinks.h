// What contacts, dispatch, periodic work and incoming events ask of the
// sign-in and of the request list: one installable set, so that each side
// is built and tested on its own. The sign-in installs its own; the base
// keeps the waiting-window replies working on g_pendingRequests and does
// nothing else.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCEvent;
class BCFileList;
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

    // The main window's contact lists and its place on the screen.
    virtual void AddContactToLists(BCContact*) {}
    virtual void RemoveContactFromLists(BCContact*) {}
    virtual void MoveContact(BCContact*, int32_t) {}
    virtual void UpdateContact(BCContact*) {}
    virtual void SelectContact(BCContact*) {}
    virtual void RedrawContact(BCContact*) {}
    virtual void ShowMainOnTop() {}
    virtual bool IsMainWindowVisible() { return false; }
    virtual bool HasModalDialog() { return false; }
    virtual void SetStatusDisplay(int) {}
    // The shared image list's icon of an event kind, and the connecting
    // animation's current frame.
    virtual int EventIconIndex(int) { return 34; }
    virtual int ConnectingIcon() { return 25; }
    // The floating window of the owner (subkey 2) or a contact (1), created
    // at the point; null when it could not be made.
    virtual CWnd* CreateFloatingWindow(BCContact*, int, int, int) { return nullptr; }
    // A message box over the main window.
    virtual void ShowMessage(const char*, const char*) {}
    // Starts the owner's mail program.
    virtual void OpenMailer(const char*) {}
    // The bookmark destination for the URL through the browser link; 1 on
    // success.
    virtual int OpenUrlInBrowser(const char*) { return 0; }
    // One of the client's own pages (a "file://" address) through the
    // browser link; 1 on success.
    virtual int OpenOwnPage(const char*) { return 0; }
    // True when exactly one dropped file is an Internet shortcut; its URL
    // goes to the buffer when one is given.
    virtual bool SingleUrlOfFiles(const void*, char*, int) { return false; }

    // The sockets thread: every peer connection closed, the owner's new UIN.
    virtual void CloseAllPeerConnections();
    virtual void SendOwnerUinToSockets();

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

    // Accepting a peer's request; each answers the port it listens on, 0
    // when it could not (the event pages and chat and transfer windows).
    virtual uint32_t HostAcceptedChat(BCContact*, BCEvent*) { return 0; }
    virtual uint32_t JoinAcceptedChat(BCContact*, BCEvent*) { return 0; }
    virtual uint32_t PrepareFileReceive(BCContact*, BCEvent*, const char*, bool) { return 0; }
    // Starts sending the list to the peer that accepted (the answer's
    // address and port); above 0 when the transfer took the list, -2 when no
    // port could be opened, else another failure.
    virtual int StartFileSend(BCContact*, BCEvent*, BCFileList*) { return 0; }
    // The URL from the contact among the bookmarks, the name derived from
    // the text when asked; true when added.
    virtual bool AddBookmark(const BCContact*, const char*, const char*, bool) { return false; }
};

BCCoreLinks& CoreLinks();
// Null puts the base back.
void SetCoreLinks(BCCoreLinks* links);
