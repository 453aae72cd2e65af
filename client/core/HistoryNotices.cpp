// Telling the open history window of its user's added and removed events.
#include "HistoryNotices.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreState.h"

namespace {

// Passes added and removed events to a callback, but only when one is installed and the user's
// history window is open; otherwise Tell returns silently.
BCHistoryNotifier g_historyNotifier = nullptr;

void Tell(BCContact* user, BCEvent* event, bool added)
{
    if (!g_historyNotifier || !user || !event)
        return;
    if (CWnd* history = user->m_windows.FindWindowByKey(WINDOW_KIND_HISTORY))
        g_historyNotifier(history, event, added);
}

} // namespace

void SetHistoryNotifier(BCHistoryNotifier notifier) { g_historyNotifier = notifier; }

void TellHistoryOfAddedEvent(BCContact* user, BCEvent* event) { Tell(user, event, true); }

// The outbox is shown in the owner's history, so the recipient plays no part here.
void TellHistoryOfQueuedEvent(BCEvent* event) { Tell(g_owner, event, true); }

void TellHistoryOfRemovedEvent(BCEvent* event) { Tell(g_owner, event, false); }
