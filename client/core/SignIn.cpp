// The sign-in road and the connection's state: connect, listener, login,
// the server's answers, status changes, going off line and reconnecting.
#include "SignIn.h"
#include "ChatLaunchers.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPreferences.h"
#include "BrowserOpeners.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "ClientGlobals.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "Dialup.h"
#include "Environment.h"
#include "FileAccept.h"
#include "WindowSeam.h"
#include <shellapi.h>
#include "Dispatch.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "Owners.h"
#include "PeerRequests.h"
#include "PeriodicWork.h"
#include "Requests.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The main window's share of the sign-in: it waits on the connect order.
CWnd* MainWindow() { return CoreWindows().MainWindow(); }

void ShowState(int32_t state, int status)
{
    g_connectionState = state;
    CoreWindows().SetStatusDisplay(status);
}

BCPreferences* Prefs() { return g_owner ? &g_owner->m_preferences : nullptr; }

void CloseStatusWindows()
{
    if (!g_owner)
        return;
    g_owner->m_windows.CloseByKey(KIND_DND_MESSAGE);
    g_owner->m_windows.CloseByKey(KIND_AWAY_MESSAGE);
    g_owner->m_windows.CloseByKey(KIND_PRIVACY_WARNING);
}

bool IsRegistrationWizardOpen() { return g_owner && g_owner->m_windows.ContainsKey(KIND_REGISTRATION_WIZARD); }

bool IsDialup() { return BCPreferences::Connection().connectionType == CONNECTION_DIALUP; }

// The dial-up library is released on an answer over a dial-up line that
// was not known to be up.
void SettleDialup()
{
    if (IsDialup() && GetDialupState() != DIALUP_CONNECTED) {
        FreeDialupLibrary();
        AssumeDialupConnected();
    }
}

// Whether the connect order was answered (the session is up for it).
bool ConnectAnswered() { return g_sessionProxy && g_sessionProxy->IsConnected(g_connectSequence); }

// Dropping the redirect target matters as much as moving on: while it is set, PlanConnection
// ignores the server list and would pick the default server again.
void AdvanceServer()
{
    if (BCPreferences* prefs = Prefs())
        prefs->NextServer();
    g_useRedirectTarget = false;
}

// The connection's settings from the owner's preferences.
struct ConnectPlan {
    const char* host = nullptr;
    int32_t port = 0;
    uint8_t connectionType = 4;
    int32_t timeout = 120;
    int32_t proxyPort = 0;
    const char* proxyHost = nullptr;
    uint8_t socksVersion = 0;
    uint8_t socksAuth = 0;
    const char* socksUser = nullptr;
    const char* socksPassword = nullptr;
};

// Works out where and how to connect, without changing any state. The caller must have checked
// g_owner. The plan holds pointers to strings kept elsewhere, so it has to be used before those
// change; GoOnline passes it to Connect at once.
ConnectPlan PlanConnection()
{
    ConnectPlan plan;
    if (g_useRedirectTarget) {
        plan.host = g_defaultServerHost;
        plan.port = g_defaultServerPort;
    } else if (BCServerEntry* server = g_owner->m_preferences.GetCurrentServer()) {
        plan.host = server->m_host;
        plan.port = server->m_port;
    } else {
        plan.host = g_defaultServerHost;
        plan.port = g_defaultServerPort;
    }
    const BCConnectionSettings& c = BCPreferences::Connection();
    int32_t timeout = c.useFirewallTimeout ? c.firewallTimeout : -1;
    if (!c.firewall) {
        plan.connectionType = 4;
        plan.timeout = 120;
    } else if (c.socks) {
        plan.connectionType = 2;
        // SOCKS 4 with its own host entry replaces the server chosen above, host and port
        // together; other versions keep the chosen server.
        if (c.socksVersion == 4 && c.useProxySocks4) {
            plan.host = c.proxySocks4Host;
            plan.port = c.proxySocks4Port;
        }
        plan.timeout = timeout;
        plan.proxyPort = c.socksPort;
        plan.proxyHost = c.socksServer;
        plan.socksVersion = c.socksVersion;
        plan.socksAuth = c.socksAuthentication;
        plan.socksUser = c.socksUserName;
        plan.socksPassword = c.socksPassword;
    } else {
        // Behind a firewall without SOCKS, type 4 needs both the port range option and a non-zero
        // owner port; with either missing it is type 1.
        plan.connectionType = c.useFirewallRangePorts && g_owner->m_port ? 4 : 1;
        plan.timeout = timeout;
    }
    return plan;
}

// Reads the accepted login's body (little-endian) into the core's state.
void ReadLoginAnswer(BCProtocolPacket& packet)
{
    packet.Seek(0);
    uint32_t ownIp = uint32_t(packet.ReadLong());
    g_serverListNumbers.servers = uint16_t(packet.ReadShort());
    g_serverListNumbers.systemMessages = uint16_t(packet.ReadShort());
    g_serverListNumbers.externals = uint16_t(packet.ReadShort());
    g_serverListNumbers.tips = uint16_t(packet.ReadShort());
    g_serverListNumbers.departments = uint32_t(packet.ReadLong());
    g_mustChangePassword = packet.ReadByte() != 0;
    g_owner->m_preferences.m_broadcastRight = packet.ReadByte();
    uint16_t expiry = uint16_t(packet.ReadShort());
    // An expiry of 0 is replaced by 120, so a login does not leave g_requestExpiry at zero.
    g_requestExpiry = expiry ? expiry : 120;
    // A signed 16-bit count of seconds: negative asks for a random spread.
    g_postLoginDelay = int16_t(packet.ReadShort());
    // Over SOCKS (type 2) the proxy's address stands in for the owner's own. The address the
    // server reported is still kept as the real one, but only if none is known yet.
    g_owner->m_ip = g_owner->m_connectionType == 2 ? g_proxyAddress : ownIp;
    if (!g_owner->m_realIp)
        g_owner->m_realIp = ownIp;
}

void ShowOnlineStatus()
{
    uint32_t flags = g_owner ? g_owner->m_statusFlags : 0;
    // The first match wins: invisible, then busy, then away, so busy together with away shows as
    // busy. A running screen saver shows away without touching the stored flags, so the status
    // itself stays what the user chose.
    int status = SHOW_ONLINE;
    if (flags & OWNER_STATUS_INVISIBLE)
        status = SHOW_INVISIBLE;
    else if (flags & OWNER_STATUS_DND)
        status = SHOW_DND;
    else if ((flags & OWNER_STATUS_AWAY) || IsScreenSaverRunning())
        status = SHOW_AWAY;
    ShowState(CONNECTION_ONLINE, status);
}

// Shared by the wrong-password and refused answers.
bool TakeRefusal(BCProtocolPacket& packet, WPARAM code, LPARAM argument)
{
    // A refusal is still an answer, so the count of busy answers starts over and the current
    // server moves to the top of the list.
    g_busyRetries = 0;
    if (BCPreferences* prefs = Prefs())
        prefs->MoveCurrentServerTop();
    SettleDialup();
    // An answer that does not belong to the current connection is dropped here; false tells the
    // caller that no window took the argument.
    if (!ConnectAnswered())
        return false;
    bool told = NotifyWaitingWindowWith(packet.m_requestSequence, BC_MSG_LOGIN_REPLY, code, argument);
    g_sessionProxy->SetState(-1);
    if (IsRegistrationWizardOpen())
        ShowState(CONNECTION_REGISTERING, SHOW_REGISTERING);
    return told;
}

void RunWrongPasswordPrompt()
{
    // Closes the refused session before asking, because GoOnline does not start a connection while
    // IsConnecting is true. The block then holds off automatic attempts while the prompt is open.
    GoOffline(1, 0);
    g_autoConnectBlocked = true;
    BCPasswordPrompt prompt;
    prompt.userName = g_owner->GetDisplayName();
    prompt.savedPassword = g_owner->m_password;
    prompt.saveFlag = g_owner->m_savePassword;
    prompt.captionId = 61506;
    prompt.promptId = 61507;
    CoreWindows().CountModal(1);
    int ok = CoreWindows().RunPasswordPrompt(prompt);
    CoreWindows().CountModal(-1);
    if (ok != 1 || !g_owner)
        return;
    // Set after GoOffline, which clears it; LoginOrCheckPassword reads it once and then logs in
    // without asking a second time. The password and the save choice become permanent only in
    // OnLoginAccepted.
    g_passwordJustEntered = true;
    g_owner->SetCurrentPassword(prompt.password);
    g_owner->m_savePasswordPrompt = prompt.save;
    // User-initiated, to get past the block set above, and without resetting the status, so a
    // chosen away or invisible status survives the retry.
    GoOnline(MainWindow(), 1, 0);
}

void RunRefusalText(const char* text)
{
    GoOffline(1, 0);
    g_autoConnectBlocked = true;
    CoreWindows().CountModal(1);
    CoreWindows().ShowRefusalText(61615, 61616, text ? text : "");
    CoreWindows().CountModal(-1);
}

// The post-login requests wait for the delay; a negative one is spread
// at random over up to that many seconds.
void StartPostLoginDelay()
{
    if (g_postLoginDelay < 0) {
        std::srand(unsigned(BCClock::Seconds()));
        // rand() % 32768 lies in 0 to 32767, so the result stays below the asked number of
        // seconds: -30 with a draw of 16384 gives 16384 * 30 / 32768 = 15. The product is taken in
        // 64 bits so that it cannot overflow.
        g_postLoginDelay = int32_t(int64_t(std::rand() % 32768) * -int64_t(g_postLoginDelay) / 32768);
    }
    // The password dialog comes before the requests go out. When it is cancelled, GoOffline also
    // zeroes the delay of a live connection, which leads to the IsLoggedIn test below and not to a
    // delayed send.
    if (g_mustChangePassword) {
        CoreWindows().CountModal(1);
        int ok = CoreWindows().RunChangePassword();
        CoreWindows().CountModal(-1);
        if (ok == 1) {
            g_autoConnectBlocked = false;
            g_mustChangePassword = false;
        } else {
            GoOffline(1, 0);
            g_autoConnectBlocked = true;
        }
    }
    // A delay still to be waited for is turned into thousandths of a second, 15 becoming 15000;
    // zero sends the requests at once if the login is still up.
    if (g_postLoginDelay != 0)
        g_postLoginDelay *= 1000;
    else if (IsLoggedIn())
        SendPostLoginRequests();
    // Cleared only now, because SendPostLoginRequests above reads it to leave out what a reconnect
    // does not fetch again.
    if (g_isReconnect) {
        g_isReconnect = false;
        ShowOfflineNotice(0);
    }
}

void RunBusyRetry()
{
    // OnLoginReply counts before calling, so busy answers 1 to 3 are retried and the fourth gives
    // up with error 130.
    if (g_busyRetries > 3) {
        g_busyRetries = 0;
        HandleConnectionLost(130);
        // Set again after the call, since HandleConnectionLost lifts the block once its error box
        // is closed.
        g_autoConnectBlocked = true;
        return;
    }
    bool was = g_isReconnect;
    // Makes sure that HandleConnectionLost does not return early for lack of a connection.
    // Afterwards the old value comes back, unless the call itself ended the reconnect: true before
    // and false after stays false.
    g_isReconnect = true;
    HandleConnectionLost(110);
    g_isReconnect = was && g_isReconnect;
}

void OnConnectFailure(WPARAM code)
{
    BCPreferences* prefs = Prefs();
    bool allTried = !prefs || prefs->AllServersTried();
    bool wasLoggedIn = g_wasLoggedIn;
    if ((allTried && !wasLoggedIn) || wasLoggedIn) {
        if (!allTried || wasLoggedIn) {
            AdvanceServer();
            // Needed so that HandleConnectionLost goes on even when the connect sequence is no
            // longer live; it returns at once when there is neither a connection nor a reconnect.
            g_isReconnect = true;
            HandleConnectionLost(110);
            return;
        }
    }
    // During a reconnect the user is not told of this one failure; code 110 lets
    // HandleConnectionLost count the attempt and decide whether to ask him.
    if (g_isReconnect) {
        HandleConnectionLost(110);
        return;
    }
    if (code == 104)
        return;
    GoOffline(0, 0);
    g_autoConnectBlocked = true;
    UINT caption = 61296, text = 61297;
    if (code == 125) {
        caption = 61242;
        text = 61241;
    } else if (code == 106) {
        caption = 61464;
        text = 61465;
    }
    CoreWindows().ShowNotice(caption, text, "View Network Status", "Connection");
}

// Gives the rest of the core one interface to the sign-in, the requests and the main window. It
// holds no state and forwards its calls to free functions, globals and CoreWindows. The leading ::
// is essential where the names match: without it a method would find itself and recurse, or fail
// to match its arguments.
class BCSignInLinks : public BCCoreLinks {
public:
    BCSessionProxy* SessionProxy() override { return g_sessionProxy; }
    BCSocketsProxy* SocketsProxy() override { return OwnerSocketsProxy(); }
    HWND CommandWindow() override { return CoreWindows().GetCommandWindowHandle(); }
    CWnd* MainWindow() override { return CoreWindows().MainWindow(); }
    void AddContactToLists(BCContact* user) override { CoreWindows().AddContact(user); }
    void RemoveContactFromLists(BCContact* user) override { CoreWindows().RemoveContact(user); }
    void MoveContact(BCContact* user, int32_t state) override { CoreWindows().MoveContact(user, state); }
    void UpdateContact(BCContact* user) override { CoreWindows().UpdateContact(user); }
    void SelectContact(BCContact* user) override { CoreWindows().SelectContact(user); }
    void RedrawContact(BCContact* user) override { CoreWindows().RedrawContact(user); }
    void ShowMainOnTop() override { CoreWindows().ShowMainOnTop(); }
    CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y) override
    {
        return CoreWindows().CreateFloatingWindow(user, subkey, x, y);
    }
    bool IsMainWindowVisible() override { return CoreWindows().IsMainWindowVisible(); }
    bool HasModalDialog() override { return CoreWindows().HasModalDialog(); }
    void SetStatusDisplay(int status) override { CoreWindows().SetStatusDisplay(status); }
    void ShowMessage(const char* text, const char* caption) override { CoreWindows().ShowMessage(text, caption); }
    int OpenUrlInBrowser(const char* url) override { return OpenUrlThroughBrowser(url); }
    int OpenOwnPage(const char* address) override { return OpenOwnPageThroughBrowser(address); }
    bool IsLoggedIn() override { return ::IsLoggedIn(); }
    void OnLoginAccepted(BCProtocolPacket& packet) override { ::OnLoginAccepted(packet); }
    void OnLoginWrongPassword(BCProtocolPacket& packet) override { ::OnLoginWrongPassword(packet); }
    void OnLoginRefusedText(BCProtocolPacket& packet) override { ::OnLoginRefusedText(packet); }
    void HandleConnectionLost(int code) override { ::HandleConnectionLost(code); }
    void GoOffline(int full, int failPending) override { ::GoOffline(full, failPending); }
    void GoOnline(CWnd* window, int userInitiated, int setOnlineStatus) override
    {
        ::GoOnline(window, userInitiated, setOnlineStatus);
    }
    void RequestLogin(CWnd* window) override { ::RequestLogin(window); }
    void SendPostLoginRequests() override { ::SendPostLoginRequests(); }
    void SaveOwnerPrefsGroup(int group) override { ::SaveOwnerPrefsGroup(group); }
    void ReloadOwner(BCContact* user) override { ::ReloadOwner(user); }
    bool IsRegistrationWizardOpen() override { return ::IsRegistrationWizardOpen(); }
    bool NotifyWaitingWindow(uint16_t sequence, UINT message, WPARAM code) override
    {
        return ::NotifyWaitingWindow(sequence, message, code);
    }
    void ForwardReplyPacket(BCProtocolPacket& packet, UINT message, WPARAM code, bool drop) override
    {
        ::ForwardReplyPacket(packet, message, code, drop);
    }
    void RejectWaitingRequest(BCProtocolPacket& packet) override { ::RejectWaitingRequest(packet); }
    void FailRequest(BCProtocolPacket& packet, WPARAM code) override { ::FailRequest(packet, code); }
    void OnRequestAcked(BCProtocolPacket& packet) override { ::OnRequestAcked(packet); }
    void CompleteMessageRequest(BCProtocolPacket& packet, WPARAM code, int mode) override
    {
        ::CompleteMessageRequest(packet, code, mode);
    }
    void RequestServerRelay(int32_t first, int32_t second, int32_t third) override
    {
        ::RequestServerRelay(first, second, third);
    }
    void SendVisibilityIfOnline() override { ::SendVisibilityIfOnline(); }
    void SendNextPeerRequest() override { ::SendNextPeerRequest(); }
    void RequestMailCheck(const char* server, const char* account, const char* password, CWnd* window) override
    {
        ::RequestMailCheck(server, account, password, window);
    }
    void ResumePeerRequests(BCContact* contact) override { ::ResumePeerRequests(contact); }
    void ResumeAllPeerRequests() override { ::ResumeAllPeerRequests(); }
    bool IsPeerRequestPending(int32_t sequence, WPARAM code) override
    {
        return ::IsPeerRequestPending(uint16_t(sequence), code);
    }
    void SweepPendingRequests(int elapsed) override { ::SweepPendingRequests(uint32_t(elapsed)); }
    uint32_t HostAcceptedChat(BCContact* user, BCEvent* event) override
    {
        return uint32_t(::HostAcceptedChat(CWnd::FromHandle(CommandWindow()), user, event));
    }
    uint32_t JoinAcceptedChat(BCContact* user, BCEvent* event) override
    {
        return uint32_t(::JoinAcceptedChat(CWnd::FromHandle(CommandWindow()), user, event));
    }
    uint32_t PrepareFileReceive(BCContact* requester, BCEvent* request, const char* folder, bool minimised) override
    {
        return uint32_t(::PrepareFileReceive(requester, request, folder, minimised));
    }
    int StartFileSend(BCContact* recipient, BCEvent* answer, BCFileList* files) override
    {
        return ::StartFileSend(recipient, answer, files);
    }
};

BCSignInLinks g_signInLinks;

} // namespace

void InstallSignInLinks() { SetCoreLinks(&g_signInLinks); }

bool IsLoggedIn() { return g_sessionProxy && g_sessionProxy->GetState() == 1; }

// True from the start of a connect until the connection ends, so also while logged in. A zero
// sequence means that no connect is current, as after GoOffline.
bool IsConnecting()
{
    return g_sessionProxy
           && (g_sessionProxy->IsConnected(g_connectSequence) || g_sessionProxy->IsConnectInProgress(g_connectSequence))
           && g_connectSequence != 0;
}

// Starts a connection with the current preferences; the login itself follows later, after the
// connect reply and the listener. userInitiated overrides the block on automatic attempts and
// starts a new round of servers; setOnlineStatus also drops an away, busy or invisible status, but
// only on the user's request.
void GoOnline(CWnd* window, int userInitiated, int setOnlineStatus)
{
    if (!g_owner || !g_sessionProxy)
        return;
    // No second connect is started over a live one. Only the user's plain go-online on a logged-in
    // session does something here: it clears the status, tells the server and closes the status
    // dialogs.
    if (IsConnecting()) {
        if (userInitiated && setOnlineStatus && IsLoggedIn()) {
            g_owner->m_statusFlags = 0;
            g_sessionProxy->SendStatus(0);
            CoreWindows().SetStatusDisplay(SHOW_ONLINE);
            CloseStatusWindows();
        }
        return;
    }
    g_postLoginDelay = 0;
    BCPreferences& prefs = g_owner->m_preferences;
    if (userInitiated) {
        prefs.m_firstServerTried = prefs.m_currentServer;
        // The order matters: -1 is raised to 1 first, so that both starting values lead to
        // g_mailSeen being cleared.
        if (g_mailCheckState == -1)
            g_mailCheckState = 1;
        if (g_mailCheckState == 1)
            g_mailSeen = false;
        g_reconnectCounter = 0;
    }
    if (g_autoConnectBlocked && !userInitiated)
        return;
    if (userInitiated && setOnlineStatus)
        g_owner->m_statusFlags = 0;
    g_reconnectDelay = -1;
    g_autoConnectBlocked = false;
    // The first automatic attempt after a lost login brings up the offline notice; later ones find
    // g_isReconnect already true. The assignment below then makes a user's attempt count as a
    // reconnect too, if the login was lost and not ended by a full GoOffline.
    if (!g_isReconnect && !userInitiated && g_wasLoggedIn) {
        g_isReconnect = true;
        ShowOfflineNotice(1);
    }
    g_isReconnect = g_wasLoggedIn;
    g_updateRequired = false;

    ConnectPlan plan = PlanConnection();
    g_owner->m_connectionType = plan.connectionType;
    ShowState(CONNECTION_CONNECTING, SHOW_CONNECTING);
    g_sessionProxy->SetOwnerUin(g_owner->GetUin());
    // The sequence identifies this connect from now on: IsConnecting and ConnectAnswered ask the
    // proxy about it, and the pending request ties it to the window.
    g_connectSequence =
        g_sessionProxy->Connect(plan.host, plan.port, plan.connectionType, plan.timeout, plan.proxyPort, plan.proxyHost,
                                plan.socksVersion, plan.socksAuth, plan.socksUser, plan.socksPassword);
    RegisterPendingRequest(window, 0, g_connectSequence);
}

// Ends the connection in one of two ways. A full call is a real sign-off: it forgets that the user
// was logged in, closes the peer sockets, resets contacts and requests, and blocks automatic
// attempts. A partial one keeps g_wasLoggedIn, so that the next GoOnline is treated as a
// reconnect. With neither a connection nor a reconnect it does nothing, so callers that need the
// block or the display regardless must set them themselves.
void GoOffline(int full, int failPending)
{
    if (!IsConnecting() && !g_isReconnect)
        return;
    g_passwordJustEntered = false;
    if (full)
        g_wasLoggedIn = false;
    g_postLoginDelay = 0;
    CollectOfflineMessages(nullptr, false);
    ShowState(CONNECTION_OFFLINE, SHOW_DISCONNECTED);
    CloseStatusWindows();
    if (full && g_socketsProxy)
        g_socketsProxy->CloseAll(1);
    if (g_sessionProxy)
        g_sessionProxy->Disconnect(failPending);
    g_listenerSequence = 0;
    g_connectSequence = 0;
    if (full) {
        if (g_owner)
            ResetConnectionState();
        g_reconnectCounter = 0;
        g_autoConnectBlocked = true;
        return;
    }
    // Contacts that are online keep their pending sends through a partial call;
    // ResetConnectionState, in a full one, cancels the sends of all contacts.
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        if (contact->GetState() != LIST_STATE_ONLINE)
            CancelUserSends(contact, 1);
    }
    AbortServerRequests();
}

void ResetConnectionState()
{
    if (g_socketsProxy)
        g_socketsProxy->StopListening();
    g_isReconnect = false;
    ShowOfflineNotice(0);
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        if (contact->GetState() == LIST_STATE_ONLINE)
            SetContactStatus(contact, LIST_STATE_OFFLINE);
        CancelUserSends(contact, 1);
    }
    // Posted before the list is forgotten, since the list is what says which windows to tell.
    g_pendingRequests.PostToAll(B_MSG_REQUEST_ABORTED, ABORT_DISCONNECTED, 0);
    g_pendingRequests.ForgetAll();
    g_queuedEvents.DeleteAllObjects<BCEvent>();
}

namespace {
// Away and busy differ only in their flags, dialog and display; each closes
// the other's reply dialog and the privacy warning.
void SetReplyStatus(uint32_t flag, int32_t kind, uint32_t otherFlag, int32_t otherKind, int show, uint32_t sent)
{
    if (!g_owner)
        return;
    bool loggedIn = IsLoggedIn();
    if (g_owner->m_statusFlags == flag) {
        OpenStatusReplyDialog(kind);
        if (loggedIn)
            return;
    } else {
        if (g_owner->m_statusFlags & otherFlag)
            g_owner->m_windows.CloseByKey(otherKind);
        if (g_owner->m_statusFlags & OWNER_STATUS_INVISIBLE)
            g_owner->m_windows.CloseByKey(KIND_PRIVACY_WARNING);
        OpenStatusReplyDialog(kind);
        g_owner->m_statusFlags = flag;
        if (loggedIn) {
            CoreWindows().SetStatusDisplay(show);
            g_sessionProxy->SendStatus(sent);
            return;
        }
    }
    // The status is already stored and setOnlineStatus is 0, so GoOnline keeps it and
    // ShowOnlineStatus shows it after the login.
    GoOnline(MainWindow(), 1, 0);
}
} // namespace

void SetAwayStatus()
{
    SetReplyStatus(OWNER_STATUS_AWAY, KIND_AWAY_MESSAGE, OWNER_STATUS_DND, KIND_DND_MESSAGE, SHOW_AWAY,
                   OWNER_STATUS_AWAY);
}

// Only the sent value carries both flags. The owner keeps busy alone, which is what SetReplyStatus
// compares with when busy is chosen again.
void SetDndStatus()
{
    // The server takes busy only together with away.
    SetReplyStatus(OWNER_STATUS_DND, KIND_DND_MESSAGE, OWNER_STATUS_AWAY, KIND_AWAY_MESSAGE, SHOW_DND,
                   OWNER_STATUS_DND | OWNER_STATUS_AWAY);
}

void SetInvisibleStatus()
{
    if (!g_owner)
        return;
    bool loggedIn = IsLoggedIn();
    bool warn = g_owner->m_preferences.GetWarning(WARN_INVISIBLE) != 0;
    if (g_owner->m_statusFlags == OWNER_STATUS_INVISIBLE) {
        if (warn)
            ShowPrivacyWarning();
        if (loggedIn)
            return;
    } else {
        g_owner->m_windows.CloseByKey(KIND_AWAY_MESSAGE);
        g_owner->m_windows.CloseByKey(KIND_DND_MESSAGE);
        if (warn)
            ShowPrivacyWarning();
        g_owner->m_statusFlags = OWNER_STATUS_INVISIBLE;
        if (loggedIn) {
            CoreWindows().SetStatusDisplay(SHOW_INVISIBLE);
            g_sessionProxy->SendStatus(OWNER_STATUS_INVISIBLE);
            return;
        }
    }
    GoOnline(MainWindow(), 1, 0);
}

// Takes the next step after the connect: 114 goes on to the peer listener, 102 tries another
// server or gives up, 0 and 137 give up over the SOCKS proxy, and 136 warns but leaves the
// connection standing. Other codes are ignored.
void OnConnectReply(CWnd* window, WPARAM code)
{
    switch (code) {
    case 114:
        StartPeerListener(window);
        break;
    case 0:
    case 137:
        GoOffline(1, 1);
        g_reconnectDelay = 0;
        // Repeated after GoOffline because that call returns early, setting nothing, when there
        // was neither a connection nor a reconnect.
        g_autoConnectBlocked = true;
        ShowState(CONNECTION_OFFLINE, SHOW_DISCONNECTED);
        ShowConnectionError(int(code), window);
        break;
    case 102: {
        BCPreferences* prefs = Prefs();
        if ((prefs && !prefs->AllServersTried()) || g_wasLoggedIn) {
            AdvanceServer();
            g_isReconnect = true;
            HandleConnectionLost(110);
            break;
        }
        GoOffline(1, 1);
        g_reconnectDelay = 0;
        g_autoConnectBlocked = true;
        ShowState(CONNECTION_OFFLINE, SHOW_DISCONNECTED);
        CoreWindows().ShowNotice(61296, 61297, "View Network Status", "Connection");
        break;
    }
    case 136:
        g_autoConnectBlocked = true;
        ShowConnectionError(136, window);
        break;
    default:
        break;
    }
}

void StartPeerListener(CWnd* window)
{
    if (!g_owner || !g_socketsProxy)
        return;
    const BCConnectionSettings& c = BCPreferences::Connection();
    int32_t timeout = c.firewall && c.useFirewallTimeout ? c.firewallTimeout : -1;
    // The port range goes out only behind a firewall without SOCKS; otherwise both ends are passed
    // as -1.
    bool range = c.firewall && !c.socks && c.useFirewallRangePorts;
    int sequence = g_socketsProxy->SendSettings(
        g_owner->GetUin(), g_owner->m_ip, g_owner->m_realIp, g_owner->m_port, uint8_t(g_owner->m_connectionType),
        timeout, range ? c.firewallFromPort : -1, range ? c.firewallToPort : -1, uint32_t(c.socksPort), g_proxyAddress,
        c.socksVersion, c.socksAuthentication, c.socksUserName, c.socksPassword);
    g_listenerSequence = uint16_t(sequence);
    RegisterPendingRequest(window, 0, g_listenerSequence);
}

void LoginOrCheckPassword()
{
    if (!g_owner)
        return;
    // The password is asked for only when none of three things holds: a reconnect, a saved
    // password, or one typed in just now after a refusal. The last counts once, so the flag is
    // cleared whichever way this goes.
    bool send = g_isReconnect || g_owner->m_savePassword || g_passwordJustEntered;
    g_passwordJustEntered = false;
    if (send) {
        RequestLogin(MainWindow());
        return;
    }
    BCPasswordPrompt prompt;
    prompt.userName = g_owner->GetDisplayName();
    prompt.savedPassword = g_owner->m_password;
    prompt.saveFlag = g_owner->m_savePassword;
    prompt.captionId = 61506;
    prompt.promptId = 61507;
    CoreWindows().CountModal(1);
    int ok = CoreWindows().RunPasswordPrompt(prompt);
    CoreWindows().CountModal(-1);
    if (!g_owner)
        return;
    if (ok == 1) {
        g_owner->SetCurrentPassword(prompt.password);
        g_owner->m_savePasswordPrompt = prompt.save;
        RequestLogin(MainWindow());
    } else if (MainWindow()) {
        GoOffline(1, 0);
        ShowState(CONNECTION_OFFLINE, SHOW_DISCONNECTED);
    }
}

void OnLoginAccepted(BCProtocolPacket& packet)
{
    if (!g_owner)
        return;
    g_wasLoggedIn = true;
    g_owner->m_preferences.MoveCurrentServerTop();
    SettleDialup();
    // An answer for an earlier connection or another uin must not change this session, so nothing
    // of the packet's body is read before this test.
    if (!ConnectAnswered() || packet.m_uin != g_owner->GetUin())
        return;
    // A resent login restarted the sign-in on the server: the session is
    // new there, so the list goes again as after a reconnect.
    bool again = IsLoggedIn();
    NotifyWaitingWindowWith(packet.m_requestSequence, BC_MSG_LOGIN_REPLY, REPLY_SUCCESS, 0);
    // A typed password and the save choice are stored only now that the server has accepted them,
    // and only if one of them differs from what is stored. A reconnect did not ask for a password,
    // so it skips this.
    if (!g_isReconnect) {
        const char* typed = g_owner->m_currentPassword ? g_owner->m_currentPassword : "";
        const char* stored = g_owner->m_password ? g_owner->m_password : "";
        if (g_owner->m_savePasswordPrompt != g_owner->m_savePassword || std::strcmp(typed, stored) != 0) {
            g_owner->m_savePassword = g_owner->m_savePasswordPrompt;
            g_owner->SetPassword(typed);
            SaveOwnerPrefsGroup(14);
        }
    }
    ReadLoginAnswer(packet);
    ShowOnlineStatus();
    g_owner->m_preferences.MoveCurrentServerTop();
    // Set after the packet is read, since code that finds IsLoggedIn true may send requests that
    // depend on the list numbers read above.
    g_sessionProxy->SetState(1);
    // The temporary true makes SendPostLoginRequests send only the visibility and the contact
    // list; the earlier value is put back afterwards.
    if (again) {
        bool wasReconnect = g_isReconnect;
        g_isReconnect = true;
        SendPostLoginRequests();
        g_isReconnect = wasReconnect;
    }
}

// REPLY_SUCCESS says only that the server answered; the argument 1 makes OnLoginReply ask for the
// password again.
void OnLoginWrongPassword(BCProtocolPacket& packet) { TakeRefusal(packet, REPLY_SUCCESS, 1); }

// The text is a new array that changes hands: once a window has been told, OnLoginReply frees it,
// and otherwise it is freed here. It must not be touched after TakeRefusal returns true.
void OnLoginRefusedText(BCProtocolPacket& packet)
{
    packet.Seek(0);
    char* text = packet.ReadNewString();
    if (!TakeRefusal(packet, REPLY_REFUSED_TEXT, LPARAM(text)))
        delete[] text;
}

void OnLoginUnanswered() { AdvanceServer(); }

// Acts on the login result. Under REPLY_SUCCESS the argument chooses: 1 is a wrong password, 2 a
// busy server, and others an accepted login, which goes no further here while g_updateRequired is
// set.
void OnLoginReply(WPARAM code, LPARAM argument)
{
    if (!g_owner)
        return;
    if (code == REPLY_SUCCESS) {
        if (argument == 1)
            RunWrongPasswordPrompt();
        else if (argument == 2) {
            ++g_busyRetries;
            RunBusyRetry();
        } else if (!g_updateRequired)
            StartPostLoginDelay();
        return;
    }
    if (code == REPLY_REFUSED_TEXT) {
        char* text = reinterpret_cast<char*>(argument);
        RunRefusalText(text);
        delete[] text;
        return;
    }
    // A failure code that arrives when no connect is under way is ignored, so a late answer after
    // a sign-off shows nothing.
    if (IsConnecting() || g_connectionState == CONNECTION_CONNECTING)
        OnConnectFailure(code);
}

void SendPostLoginRequests()
{
    if (!g_owner || !IsLoggedIn())
        return;
    BCPreferences& prefs = g_owner->m_preferences;
    if (!g_isReconnect && !IsRegistrationWizardOpen()) {
        g_sessionProxy->SendGetOfflineMessages();
        g_sessionProxy->SendGetServerMessages(prefs.m_lastBroadcastTime, prefs.m_departmentInfo.m_version);
        // As with the lists below, this is fetched only if the login answer gave a higher number
        // than the stored one: with 5 stored and 7 announced the call passes 5, and with 7 and 7
        // nothing is sent.
        if (prefs.m_serverMsgVersion < g_serverListNumbers.systemMessages)
            g_sessionProxy->SendGetSystemMessages(prefs.m_serverMsgVersion);
        if (prefs.m_autoUpdate) {
            if (g_tipVersion < g_serverListNumbers.tips)
                g_sessionProxy->SendGetTip(g_tipVersion);
            if (prefs.m_externalsVersion < g_serverListNumbers.externals)
                g_sessionProxy->SendGetExternals(prefs.m_externalsVersion);
            if (prefs.m_serversVersion < g_serverListNumbers.servers)
                g_sessionProxy->SendGetServerList(prefs.m_serversVersion);
        }
        if (uint32_t(prefs.m_departmentInfo.m_version) < g_serverListNumbers.departments)
            g_sessionProxy->SendGetDepartments(prefs.m_departmentInfo.m_version);
        // Reset and saved when the server acknowledges it.
        if (prefs.StatisticsDue())
            g_sessionProxy->SendStatistics(*g_owner);
    }
    g_sessionProxy->SendVisibility(prefs.m_visibility);
    std::vector<BCListedContact> listed;
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        listed.push_back({contact->GetUin(), contact->GetState()});
        if (contact->GetState() == LIST_STATE_ONLINE)
            contact->m_reported = 0;
    }
    g_contactListPacketsLeft = uint16_t(g_sessionProxy->SendContactList(listed));
}

// Decides what follows a lost connection. Code 110 is the ordinary loss: it is retried silently
// while CountReconnectAttempt allows it, and then the user chooses. Other codes reset the
// connection state and show their error text. A dropped dial-up line skips both, so neither dialog
// appears for it.
void HandleConnectionLost(int code)
{
    if (!IsConnecting() && !g_isReconnect)
        return;
    GoOffline(0, 0);
    enum { NONE, RECONNECT, LATER, SILENT } outcome = NONE;
    bool dialupDropped = IsDialup() && GetDialupState() == DIALUP_DROPPED;
    if (!dialupDropped) {
        if (code == 110) {
            if (BCPreferences::CountReconnectAttempt())
                outcome = SILENT;
            else {
                CoreWindows().CountModal(1);
                ResetConnectionState();
                // Keeps automatic attempts from connecting while the dialog is open. It is lifted
                // afterwards, since the reconnect below is not user-initiated and GoOnline would
                // refuse it.
                g_autoConnectBlocked = true;
                int box = g_reconnectCounter >= 0;
                BCNetErrorChoice choice = CoreWindows().RunNetError(&box);
                g_autoConnectBlocked = false;
                CoreWindows().CountModal(-1);
                BCPreferences::ResetReconnectCounter(box);
                outcome = choice == NETERROR_RECONNECT ? RECONNECT : choice == NETERROR_LATER ? LATER : NONE;
            }
        } else {
            CoreWindows().CountModal(1);
            g_autoConnectBlocked = true;
            ResetConnectionState();
            ShowConnectionError(code, MainWindow());
            g_autoConnectBlocked = false;
            CoreWindows().CountModal(-1);
        }
        // The main window may have closed while a dialog was open; the silent case showed none and
        // still has to set its delay.
        if (!MainWindow() && outcome != SILENT)
            return;
    }
    switch (outcome) {
    case RECONNECT:
        GoOnline(MainWindow(), 0, 0);
        break;
    case LATER:
        g_reconnectDelay = 300000;
        break;
    case SILENT:
        BCPreferences::SetReconnectDelay();
        if (g_reconnectCounter == 1)
            g_reconnectDelay = 1;
        break;
    case NONE:
        // With the line down and auto sleep on, the main window is asked to go to sleep, and
        // automatic attempts are blocked in the meantime.
        if (dialupDropped && g_owner && g_owner->m_preferences.m_autoSleepMode) {
            if (CWnd* main = MainWindow())
                ::PostMessageA(GetWindowHandle(main), BC_MSG_AUTO_SLEEP, 0, 0);
            g_autoConnectBlocked = true;
        }
        break;
    }
}

void ShowRegisterState()
{
    ShowState(CONNECTION_REGISTERING, SHOW_REGISTERING);
    GoOffline(0, 0);
    // The partial GoOffline leaves both of these alone, so they are set here to keep automatic
    // attempts from disturbing the registration.
    g_reconnectDelay = 0;
    g_autoConnectBlocked = true;
}

// On false the two outputs keep their old values. On true they point to static strings, which the
// caller must not free.
bool GetConnectionErrorTexts(int code, const char** text, const char** caption)
{
    static const struct {
        int code;
        const char* text;
        const char* caption;
    } table[] = {
        {0, "SOCKS password failure\nCheck SOCKS password under firewall settings in the Preferences.",
         "SOCKS Proxy Error"},
        {102, "Can't establish connection.  Check your Internet connection and reconnect Kiv.", "Kiv Network Error"},
        {104, "You are not connected to the Kiv network.", "Kiv Network Error"},
        {126, "You are not connected to the Kiv network.", "Kiv Network Error"},
        {106, "An error has occurred (Error #101).  Please try again later.", "Kiv Connection Error"},
        {110, "Connection to Kiv Server lost !  Try to Reconnect", "Kiv Network Error"},
        {112, "Unknown Network Error!", "Kiv Network Error"},
        {125, "Can't connect to Kiv Database ! Try again in a short while", "Kiv Network Error"},
        {130, "Can't register on the Kiv network.\nTry to connect again in a few seconds.", "Kiv Security Error !"},
        {132, "No information is available about this user", "Kiv Network Error !"},
        {136,
         "Can't connect to SOCKS server.\nIncoming events will be blocked.\nCheck firewall settings in the "
         "Preferences.",
         "SOCKS Server Error"},
        {137, "Can't connect to SOCKS server.\nCheck the firewall settings in the Preferences.", "SOCKS Server Error"},
        {138, "Kiv has detected connection through firewall.  Check firewall settings in the Preferences dialogue.",
         "Network Firewall Warning"},
        {141, "The other party is using an older version.\nThis type of event cannot be executed.",
         "Older Version Note"},
        {146, "Other user is using a basic version of Kiv which doesn't support the function you are using.",
         "Not Supported Operation"},
    };
    for (const auto& row : table)
        if (row.code == code) {
            *text = row.text;
            *caption = row.caption;
            return true;
        }
    return false;
}

void ShowConnectionError(int code, CWnd* parent)
{
    const char* text = nullptr;
    const char* caption = nullptr;
    if (GetConnectionErrorTexts(code, &text, &caption))
        CoreWindows().ShowError(text, caption, parent);
}

void EnterSleepMode()
{
    if (!g_owner)
        return;
    bool eventsWait = g_pendingEvents.GetCount() > 0;
    // Waiting events bring up the warning even if the user has turned it off, with a text of their
    // own.
    if (g_owner->m_preferences.GetWarning(WARN_AUTO_SLEEP) || eventsWait) {
        int dontShow = 0;
        if (CoreWindows().RunWarning(61515, eventsWait ? 61516 : 61517, &dontShow) != 1) {
            // Declining lifts the block that HandleConnectionLost set when it asked for sleep, so
            // automatic attempts can go on.
            g_autoConnectBlocked = false;
            return;
        }
        g_owner->m_preferences.SetAutoSleepWarning(dontShow ? 0 : 1);
    }
    char agent[260];
    // ShellExecute reports success by a value above 32. The main window closes only then, so a
    // failed start leaves it open.
    if (ReadAgentPath(agent, sizeof agent)
        && reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", agent, nullptr, nullptr, SW_SHOWNORMAL)) > 32)
        CoreWindows().CloseMainWindow();
}

void RunMustChangePasswordDialog()
{
    // Blocks automatic attempts while the dialog is open. Success lifts the block; otherwise it
    // stays on and GoOffline ends the session.
    g_autoConnectBlocked = true;
    CoreWindows().CountModal(1);
    int ok = CoreWindows().RunChangePassword();
    CoreWindows().CountModal(-1);
    if (ok == 1) {
        g_autoConnectBlocked = false;
        g_mustChangePassword = false;
        OpenUserInfo(g_owner, 1);
    } else
        GoOffline(1, 0);
}
