// What the periodic mailbox check found: a mail notice for the owner, the
// mail program, or the check stopped after an error.
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "IncomingEvents.h"
#include "PeriodicWork.h"
#include "SessionCodes.h"
#include <cstdio>
#include <cstdlib>

namespace {

// The largest count an unread mail notice of the owner already shows.
long ShownMailCount()
{
    // Zero stands for no notice, so a missing owner, an empty list and unreadable counts all let a
    // first mail through.
    long shown = 0;
    if (!g_owner || !g_owner->m_newEvents)
        return 0;
    for (int i = 0; i < g_owner->m_newEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(g_owner->m_newEvents->GetAt(i));
        if (event->m_kind != EVENT_EMAIL || !event->GetText())
            continue;
        // The count is the notice's last field.
        const char* text = event->GetText();
        // A text that ends in separator, 3, separator, 12 gives 12. Without a separator the whole
        // text is parsed, and strtol turns text that does not start with a number into 0.
        const char* last = strrchr(text, '\xFE');
        long count = strtol(last ? last + 1 : text, nullptr, 10);
        if (count > shown)
            shown = count;
    }
    return shown;
}

} // namespace

void OnMailCheckResult(WPARAM code, LPARAM value)
{
    if (code == 147 || !g_owner)
        return;
    const BCPreferences& prefs = g_owner->m_preferences;
    if (code == 144) {
        // Set for an empty mailbox too: once a check has delivered a count, the error part below
        // stays silent.
        g_mailSeen = true;
        if (value <= 0)
            return;
        // With 5 already shown, a result of 5 or 3 adds nothing and 6 adds a notice. When no mail
        // notice is left unread the largest is 0, so the same mail is announced again.
        if (ShownMailCount() < long(value)) {
            char count[16];
            snprintf(count, sizeof count, "%ld", long(value));
            SendEmailEvent(EVENT_EMAIL, count, "Mailer", g_owner->m_email ? g_owner->m_email : "");
        }
        // Does not depend on the notice above: the mailer is opened even when the count was
        // already shown.
        if (!IsOwnerAway() && !IsOwnerBusy() && !IsScreenSaverRunning() && prefs.m_popAutoLaunch
            && !prefs.m_defaultMailer && prefs.m_mailerPath && prefs.m_mailerPath[0])
            CoreLinks().OpenMailer(prefs.m_mailerPath);
        return;
    }
    if (!CoreLinks().IsLoggedIn() || g_mailSeen)
        return;
    const char* text = nullptr;
    // This test comes first, so code 102 with value 2 gives the connection text, not the
    // authentication one. Other failures leave the text null and the check state unchanged.
    if (code == 102 && value != 0)
        text = "Error connecting to e-mail server.  Please check e-mail server name.";
    else if (value == 2 || value == 3)
        text = "Authentication failed.  Make sure your server account name and password are correct.";
    if (!text)
        return;
    g_mailCheckState = 0;
    CoreLinks().ShowMessage(text, "EMail Server Error");
}

void SendEmailEvent(int type, const char* countText, const char* senderName, const char* email)
{
    char text[600];
    // The fields are the sender, two empty ones, the address, 3 and the count. The count must stay
    // last, since ShownMailCount reads it after the last separator.
    snprintf(text, sizeof text, "%s%c%c%c%s%c3%c%s", senderName, 0xFE, 0xFE, 0xFE, email, 0xFE, 0xFE, countText);
    auto* packet = new BCProtocolPacket(270, 0);
    packet->WriteLong(1);
    packet->WriteShort(int16_t(type));
    packet->WriteString(text);
    packet->m_command = 270;
    HWND target = CoreLinks().CommandWindow();
    // A successful post hands the packet to the window. Without a window, or when the post fails,
    // it is still owned here and must be deleted.
    if (!target || !PostMessageA(target, B_MSG_SESSION, B_SESS_PACKET, LPARAM(packet)))
        delete packet;
}
