// The main timer's work while an owner is current: session-window ticks,
// the hourly requests, the mail check, the dial-up watch and reconnects,
// the screen saver's automatic away, and the tray text.
#include "PeriodicWork.h"
#include "SessionCodes.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCSessionProxy.h"
#include "ClientGlobals.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Dialup.h"
#include "Dispatch.h"
#include "IncomingEvents.h"
#include "Openers.h"
#include "WindowSeam.h"
#include <cstdio>
#include <cstring>

// Turns the main timer's ticks into slower jobs: each job adds the elapsed milliseconds to its own
// counter and acts once a limit is reached. RunPeriodicWork is the entry and does nothing without
// a current owner; it runs the session, hourly, mail and connection, and screen saver steps in
// turn. The counters and the automatic-away state live in file-level variables, so
// ResetPeriodicCounters has to clear them when they should not carry over. The tray text is built
// apart from this by FormatTrayTip, which remembers its last result to tell whether anything
// changed.
int g_mailCheckState = 1;
bool g_mailSeen = false;

namespace {

constexpr WPARAM SESSION_TICK = 20;
// Reached only when the sum passes 15000: with ticks of 1000 ms the post goes out at 16000, not at
// 15000.
constexpr int SESSION_TICK_PERIOD = 15001;
constexpr int HOUR = 3600000;
constexpr int DIALUP_POLL = 10000;
constexpr int AWAY_REPORT_DELAY = 30000;

int g_sessionTick = 0;
int g_hourly = 0;
int g_mailCounter = 0;
int g_dialupCounter = 0;
// Milliseconds of automatic away so far, or -1 once the delay has run out and the away status has
// been dealt with.
int g_screenSaverCounter = 0;
bool g_autoAway = false;
// The owner's flags as they were before automatic away; meaningful only while g_autoAway is set.
uint32_t g_flagsBeforeAway = 0;

char g_lastTip[128] = "";
int g_lastIcon = -1;
bool g_flash = false;

bool DefaultScreenSaverProbe()
{
    if (g_osKind == 35 || g_osKind == 4) {
        HDESK desk = OpenDesktopA("Screen-saver", 0, FALSE, 129);
        // Any failure to open the desktop counts as no screen saver. The handle serves only as
        // proof that the desktop exists, so it is closed at once.
        if (!desk)
            return false;
        CloseDesktop(desk);
        return true;
    }
    return FindWindowA("WindowsScreenSaverClass", nullptr) != nullptr;
}
// Never null, because SetScreenSaverProbe puts the default back when given null; callers can call
// it unchecked.
bool (*g_screenSaverProbe)() = DefaultScreenSaverProbe;

BCSessionProxy* Session() { return CoreLinks().SessionProxy(); }
bool LoggedIn() { return CoreLinks().IsLoggedIn(); }
bool IsDialup() { return BCPreferences::Connection().connectionType == CONNECTION_DIALUP; }

bool IsConnectingOrConnected()
{
    BCSessionProxy* proxy = Session();
    // A zero g_connectSequence means there is no connection to ask about, so the proxy is not
    // queried.
    return proxy && g_connectSequence
           && (proxy->IsConnected(g_connectSequence) || proxy->IsConnectInProgress(g_connectSequence));
}

void ShowOwnerStatus()
{
    uint32_t flags = g_owner ? g_owner->m_statusFlags : 0;
    // Several flags can be set together; the first match wins, invisible before DND before away.
    // FormatTrayTip uses the same order, so keep the two in step.
    CoreLinks().SetStatusDisplay(flags & STATUS_INVISIBLE ? SHOW_INVISIBLE
                                 : flags & STATUS_DND     ? SHOW_DND
                                 : flags & STATUS_AWAY    ? SHOW_AWAY
                                                          : SHOW_ONLINE);
}

// The tip text of the first pending event.
void FormatEventTip(char* text, int size)
{
    // Reads entry 0 without a check, so the caller must know that the list is not empty.
    // FormatTrayTip calls it only after HasEventToAnnounce has returned true.
    auto* event = static_cast<BCEvent*>(g_pendingEvents[0]);
    const char* kindName = event->GetKindName();
    int kind = event->m_kind;
    // These kinds take the sender's name from the event itself, so no contact record is needed.
    // The others look the contact up, and show the kind alone when it is not found.
    bool fieldsKind = kind == EVENT_AUTH_REQUEST || kind == EVENT_SYSTEM || (kind >= EVENT_AUTOADD && kind <= 14);
    if (fieldsKind) {
        char sender[100];
        event->GetSenderName(sender, sizeof sender);
        snprintf(text, size_t(size), "%s from %s", kindName, sender);
        return;
    }
    BCContact* contact = FindContactByUin(event->m_uin);
    if (!contact)
        snprintf(text, size_t(size), "%s", kindName);
    else if (kind == EVENT_ADDED)
        snprintf(text, size_t(size), "%s added you to his list", contact->GetDisplayName());
    else
        snprintf(text, size_t(size), "%s from %s", kindName, contact->GetDisplayName());
}

} // namespace

void SetScreenSaverProbe(bool (*probe)()) { g_screenSaverProbe = probe ? probe : DefaultScreenSaverProbe; }
bool IsScreenSaverRunning() { return g_screenSaverProbe(); }

void ResetPeriodicCounters()
{
    // The owner's status flags are not put back here; only the memory of having changed them is
    // dropped.
    g_sessionTick = g_hourly = g_mailCounter = g_dialupCounter = g_screenSaverCounter = 0;
    g_autoAway = false;
    g_flagsBeforeAway = 0;
    ResetTrayTip();
}

namespace {
int g_globalFlag = 1;
} // namespace

void ToggleGlobalFlag() { g_globalFlag = !g_globalFlag; }
int GetGlobalFlag() { return g_globalFlag; }

void RunPeriodicWork(int elapsed)
{
    if (!g_owner)
        return;
    TickSessionWindows(elapsed);
    CheckHourlyRequests(elapsed);
    OnMainTimer(elapsed);
    CheckScreenSaver(elapsed);
    CoreLinks().SweepPendingRequests(elapsed);
    // Runs last, after every other step of this tick is done.
    ReleaseHandedRecords();
}

void TickSessionWindows(int elapsed)
{
    g_sessionTick += elapsed;
    if (g_sessionTick < SESSION_TICK_PERIOD)
        return;
    // Starts again from zero, so time past the limit is dropped and not carried into the next
    // period.
    g_sessionTick = 0;
    PostToAllSessionWindows(B_MSG_LISTENER_COMMAND, SESSION_TICK, 0);
}

void CheckHourlyRequests(int elapsed)
{
    g_hourly += elapsed;
    if (g_hourly < HOUR)
        return;
    // The counter is cleared below even when this test fails, so an hour that ends while logged
    // out is skipped and the next try comes a full hour later.
    if (LoggedIn() && g_owner)
        if (BCSessionProxy* proxy = Session()) {
            BCPreferences& prefs = g_owner->m_preferences;
            proxy->SendGetOfflineMessages();
            proxy->SendGetServerMessages(prefs.m_lastBroadcastTime, prefs.m_departmentInfo.m_version);
            if (prefs.StatisticsDue())
                proxy->SendStatistics(*g_owner);
            if (prefs.ActivityReportDue()) {
                prefs.UpdateActivityFlag(ComputeVisibilityByte(), 1);
                // The byte is computed again after UpdateActivityFlag, so that whatever the update
                // changes can reach the server.
                proxy->SendVisibility(ComputeVisibilityByte());
            }
            CoreLinks().ResumeAllPeerRequests();
        }
    g_hourly = 0;
}

void OnMainTimer(int elapsed)
{
    if (!g_owner)
        return;
    BCPreferences& prefs = g_owner->m_preferences;
    // While a condition fails, for example with the owner's preferences window open, the counter
    // pauses and keeps its value. m_popTime is in minutes: 10 gives a check after 600000 ms.
    if (LoggedIn() && g_mailCheckState == 1 && prefs.m_popCheck && !g_owner->m_windows.ContainsKey(KIND_OWNER_PREFS)) {
        g_mailCounter += elapsed;
        if (g_mailCounter >= prefs.m_popTime * 60000) {
            CoreLinks().RequestMailCheck(prefs.m_popServer, prefs.m_popAccount, prefs.m_popPassword,
                                         CoreLinks().MainWindow());
            g_mailCounter = 0;
        }
    }
    // Holds back everything below, the post-login requests as well as reconnecting, but not the
    // mail check above.
    if (g_autoConnectBlocked)
        return;
    if (IsConnectingOrConnected()) {
        if (IsDialup()) {
            g_dialupCounter += elapsed;
            if (g_dialupCounter > DIALUP_POLL - 1) {
                g_dialupCounter = 0;
                if (GetDialupState() == DIALUP_DROPPED) {
                    CoreLinks().GoOffline(1, 1);
                    if (prefs.m_autoSleepMode) {
                        // With auto-sleep on, this flag stops later ticks at the test above, so no
                        // reconnect follows until other code clears it.
                        g_autoConnectBlocked = true;
                        if (CWnd* main = CoreLinks().MainWindow())
                            PostMessageA(GetWindowHandle(main), BC_MSG_AUTO_SLEEP, 0, 0);
                    } else
                        g_autoConnectBlocked = false;
                    // Leaves at once, so the post-login countdown does not run on the tick that
                    // found the line dropped.
                    return;
                }
            }
        }
        if (g_postLoginDelay > 0) {
            // Zero means nothing is waiting. A delay of 2500 with ticks of 1000 goes 1500, 500,
            // -500, so the requests go out on the third tick, once.
            g_postLoginDelay -= elapsed;
            if (g_postLoginDelay <= 0) {
                g_postLoginDelay = 0;
                CoreLinks().SendPostLoginRequests();
            }
        }
        return;
    }
    if (g_reconnectDelay > 0) {
        g_reconnectDelay -= elapsed;
        if (g_reconnectDelay <= 0) {
            g_reconnectDelay = 0;
            // If the dial-up line is down, this attempt is given up. As the delay is now zero,
            // later ticks take the branch below and go online when a poll finds the line
            // connected.
            if (!IsDialup() || GetDialupState() != DIALUP_DROPPED)
                CoreLinks().GoOnline(CoreLinks().MainWindow(), 0, 0);
        }
    } else if (IsDialup()) {
        // The same counter serves the connected branch above, so time counted there carries over
        // when the connection ends.
        g_dialupCounter += elapsed;
        if (g_dialupCounter >= DIALUP_POLL) {
            g_dialupCounter = 0;
            if (GetDialupState() == DIALUP_CONNECTED)
                CoreLinks().GoOnline(CoreLinks().MainWindow(), 1, 0);
        }
    }
}

void CheckScreenSaver(int elapsed)
{
    if (!g_owner || !g_owner->m_preferences.m_autoAway || !LoggedIn() || CoreLinks().IsRegistrationWizardOpen())
        return;
    if (IsScreenSaverRunning()) {
        uint32_t flags = g_owner->m_statusFlags;
        // An owner who is already away or invisible is left alone, and nothing is restored later.
        // DND does not prevent it: away is then added to DND.
        if (!g_autoAway && !(flags & (STATUS_AWAY | STATUS_INVISIBLE))) {
            g_flagsBeforeAway = flags;
            // The change is local at first. The server hears of it only after 30 seconds of screen
            // saver, so a short run of the saver causes no status traffic.
            g_owner->m_statusFlags = flags | STATUS_AWAY;
            g_autoAway = true;
        }
        if (g_autoAway && g_screenSaverCounter != -1) {
            g_screenSaverCounter += elapsed;
            if (g_screenSaverCounter >= AWAY_REPORT_DELAY) {
                if (!(g_flagsBeforeAway & STATUS_INVISIBLE))
                    if (BCSessionProxy* proxy = Session())
                        proxy->SendStatus(g_owner->m_statusFlags);
                g_screenSaverCounter = -1;
            }
        }
        return;
    }
    if (!g_autoAway)
        return;
    // Must be read before the counter is cleared below, since -1 is the only sign that the delay
    // ran out. Without it no status is sent on return.
    bool reported = g_screenSaverCounter == -1;
    // The whole saved word goes back, so flags set before the saver, such as DND, return as they
    // were.
    g_owner->m_statusFlags = g_flagsBeforeAway;
    g_screenSaverCounter = 0;
    g_autoAway = false;
    CoreLinks().RedrawContact(nullptr);
    if (reported)
        if (BCSessionProxy* proxy = Session())
            proxy->SendStatus(g_owner->m_statusFlags);
    if (g_connectionState == CONNECTION_ONLINE)
        ShowOwnerStatus();
}

bool HasEventToAnnounce()
{
    if (!g_owner || g_pendingEvents.GetCount() == 0)
        return false;
    const BCPreferences& prefs = g_owner->m_preferences;
    if (prefs.m_blinkInTray && CoreLinks().IsMainWindowVisible())
        return false;
    if (!IsOwnerAway() && !IsOwnerBusy())
        return true;
    if (prefs.m_blinkTrayInAwayBusy)
        return true;
    // For a busy owner, only the first pending event's urgent flag counts; an urgent event further
    // down the list does not announce itself.
    return IsOwnerBusy() && (static_cast<BCEvent*>(g_pendingEvents[0])->m_flags & EVENT_FLAG_URGENT);
}

void ResetTrayTip()
{
    g_lastTip[0] = '\0';
    // No tip uses icon -1, so the next FormatTrayTip is sure to report a change.
    g_lastIcon = -1;
}

int FormatTrayTip(char* text, int size, int* icon)
{
    // As large as the remembered tip, so the comparison below sees the same cut text on both
    // sides.
    char tip[sizeof g_lastTip];
    int shown = 0;
    uint32_t uin = g_owner ? g_owner->GetUin() : 0;
    uint32_t flags = g_owner ? g_owner->m_statusFlags : 0;
    switch (g_connectionState) {
    case CONNECTION_OFFLINE:
        snprintf(tip, sizeof tip, "Disconnected [%d]", int(uin));
        shown = 25;
        break;
    case CONNECTION_ONLINE:
        if (HasEventToAnnounce()) {
            FormatEventTip(tip, sizeof tip);
            // Flips on every call, so the icon alternates with 34 and each call reports a change
            // even though the text is the same. For a busy owner with an event that is not urgent,
            // the event icon stays steady.
            g_flash = !g_flash;
            auto* first = static_cast<BCEvent*>(g_pendingEvents[0]);
            bool quietBusy = IsOwnerBusy() && !(first->m_flags & EVENT_FLAG_URGENT);
            shown = g_flash || quietBusy ? CoreLinks().EventIconIndex(first->m_kind) : 34;
        } else if (flags & STATUS_INVISIBLE) {
            snprintf(tip, sizeof tip, "Invisible [%d]", int(uin));
            shown = 61;
        } else if (flags & STATUS_DND) {
            snprintf(tip, sizeof tip, "DND [%d]", int(uin));
            shown = 59;
        } else if (flags & STATUS_AWAY) {
            snprintf(tip, sizeof tip, "Away [%d]", int(uin));
            shown = 24;
        } else {
            snprintf(tip, sizeof tip, "Kiv Online [%d]", int(uin));
            shown = 23;
        }
        break;
    case CONNECTION_CONNECTING:
        snprintf(tip, sizeof tip, "Connecting [%d]", int(uin));
        shown = CoreLinks().ConnectingIcon();
        break;
    default:
        snprintf(tip, sizeof tip, "Register");
        shown = 38;
        break;
    }
    // The caller's text and icon are filled in even when nothing changed; only the return value
    // tells the difference.
    if (text && size > 0)
        snprintf(text, size_t(size), "%s", tip);
    if (icon)
        *icon = shown;
    // Returns 0 for no change, else the icon index. A first "Away [1001]" returns 24, the same
    // again returns 0, and a switch to DND returns 59.
    if (shown == g_lastIcon && strcmp(tip, g_lastTip) == 0)
        return 0;
    g_lastIcon = shown;
    snprintf(g_lastTip, sizeof g_lastTip, "%s", tip);
    return shown;
}
