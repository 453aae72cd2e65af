// The main timer's work driven tick by tick (500 ms each, as the timer
// gives it), the tray text, and the window kinds handed out per user.
#include "CoreState.h"
#include "Dispatch.h"
#include "EventsRig.h"
#include "IncomingEvents.h"
#include "PeriodicWork.h"

namespace {

using PeriodicWork = CoreEventsTest;

// Runs the timer's work directly, without a real timer or any waiting; 30 ticks stand for 15
// seconds.
void Ticks(int count)
{
    for (int i = 0; i < count; ++i)
        RunPeriodicWork(MAIN_TIMER_PERIOD);
}

TEST_F(PeriodicWork, SessionWindowsAreTickedEveryFifteenSeconds)
{
    g_sessionWindows.Add(new BCSessionWindowRecord{5, m_waiting.m_hWnd});
    // Exactly 15 seconds is not enough: the command goes out on tick 31, once the interval has
    // been passed.
    Ticks(30); // 15000 ms
    // The command is posted, so it reaches the window only when the queue is pumped. Without this
    // a count of 0 would prove nothing.
    PumpPending();
    EXPECT_EQ(m_waiting.Count(B_MSG_LISTENER_COMMAND), 0);
    Ticks(1);
    PumpPending();
    ASSERT_EQ(m_waiting.Count(B_MSG_LISTENER_COMMAND), 1);
    EXPECT_EQ(m_waiting.Last(B_MSG_LISTENER_COMMAND)->wParam, 20u);
    EXPECT_EQ(m_links.sweeps, 31) << "the request sweep runs on every tick";
}

TEST_F(PeriodicWork, TheMailCheckFollowsPopTime)
{
    g_owner->m_preferences.m_popCheck = 1;
    // In minutes: 5 * 60 s at 500 ms a tick is 600 ticks, so tick 599 is still quiet and tick 600
    // asks.
    g_owner->m_preferences.m_popTime = 5;
    m_links.loggedIn = true;
    Ticks(599);
    EXPECT_EQ(m_links.Count("RequestMailCheck"), 0);
    Ticks(1); // 300 s
    EXPECT_EQ(m_links.Count("RequestMailCheck"), 1);
    // An error stops it until the state is set back.
    g_mailCheckState = 0;
    // Two more full periods, in which a running check would have asked twice.
    Ticks(1200);
    EXPECT_EQ(m_links.Count("RequestMailCheck"), 1);
    g_mailCheckState = 1;
}

TEST_F(PeriodicWork, AReconnectWaitsForItsDelay)
{
    g_reconnectDelay = 10000;
    BCPreferences::Connection().connectionType = CONNECTION_PERMANENT;
    // 10000 ms is 20 ticks, so after 19 there is still one to go.
    Ticks(19);
    EXPECT_EQ(m_links.Count("GoOnline 0"), 0);
    Ticks(1);
    EXPECT_EQ(m_links.Count("GoOnline 0"), 1);
    Ticks(40);
    EXPECT_EQ(m_links.Count("GoOnline 0"), 1) << "once";
    g_autoConnectBlocked = true;
    // The delay would run out on the first of the two ticks, so only the block can hold the
    // reconnect back.
    g_reconnectDelay = 500;
    Ticks(2);
    EXPECT_EQ(m_links.Count("GoOnline 0"), 1) << "blocked";
    g_autoConnectBlocked = false;
    // -1 means that no reconnect is waiting. These are globals, so they are put back by hand.
    g_reconnectDelay = -1;
    BCPreferences::Connection().connectionType = CONNECTION_DIALUP;
}

TEST_F(PeriodicWork, TrayTextByState)
{
    struct Case {
        int32_t state;
        uint32_t flags;
        const char* text;
        int icon;
    };
    const Case cases[] = {
        {CONNECTION_OFFLINE, 0, "Disconnected [2001]", 25},  {CONNECTION_ONLINE, 0, "Kiv Online [2001]", 23},
        {CONNECTION_ONLINE, STATUS_AWAY, "Away [2001]", 24}, {CONNECTION_ONLINE, 0x011, "DND [2001]", 59},
        {CONNECTION_ONLINE, 0x100, "Invisible [2001]", 61},  {CONNECTION_CONNECTING, 0, "Connecting [2001]", 25},
        {CONNECTION_REGISTERING, 0, "Register", 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_connectionState = c.state;
        g_owner->m_statusFlags = c.flags;
        char text[128];
        int icon = 0;
        // Returns the icon when the text has changed and 0 when it has not, so neighbouring rows
        // must differ in text.
        EXPECT_EQ(FormatTrayTip(text, sizeof text, &icon), c.icon);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(FormatTrayTip(text, sizeof text, &icon), 0) << "unchanged";
    }
}

TEST_F(PeriodicWork, TrayTextAnnouncesTheFirstEvent)
{
    g_connectionState = CONNECTION_ONLINE;
    BCContact* contact = AddContact(2002, LIST_STATE_ONLINE);
    contact->SetNick("Ann");
    contact->UpdateDisplayName();
    auto* event = new BCEvent(EVENT_MESSAGE, 2002, "");
    contact->AddNewEvent(event);
    // The event is placed both with its contact and in the global pending list, as the tray text
    // needs the event and the name of its sender.
    g_pendingEvents.Add(event);
    char text[128];
    int icon = 0;
    FormatTrayTip(text, sizeof text, &icon);
    EXPECT_EQ(std::string(text), std::string(GetEventKindName(EVENT_MESSAGE)) + " from Ann");
    EXPECT_TRUE(HasEventToAnnounce());
    // Busy: only urgent events are announced.
    g_owner->m_statusFlags = 0x011;
    EXPECT_FALSE(HasEventToAnnounce());
    event->m_flags |= EVENT_FLAG_URGENT;
    EXPECT_TRUE(HasEventToAnnounce());
}

TEST_F(PeriodicWork, WindowKindsAreTheLowestFree)
{
    EXPECT_EQ(AllocateWindowKind(), 2038);
    EXPECT_EQ(AllocateWindowKind(), 2039);
    EXPECT_EQ(AllocateWindowKind(), 2040);
    // The freed 2039 is handed out again before the numbering goes on with 2041.
    FreeWindowKind(2039);
    EXPECT_EQ(AllocateWindowKind(), 2039);
    EXPECT_EQ(AllocateWindowKind(), 2041);
}

} // namespace
