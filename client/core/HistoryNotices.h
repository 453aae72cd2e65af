// An open history window hears of events the core adds to its user's
// store and of events that leave the outbox. The history window installs
// how it is told; without it nothing is told.
#pragma once

class BCContact;
class BCEvent;
class CWnd;

typedef void (*BCHistoryNotifier)(CWnd* history, BCEvent* event, bool added);
void SetHistoryNotifier(BCHistoryNotifier notifier);
// The user's open history, if any, shows the new event.
void TellHistoryOfAddedEvent(BCContact* user, BCEvent* event);
// The owner's open history shows the event in its outbox.
void TellHistoryOfQueuedEvent(BCEvent* event);
// The owner's open history drops the event from its outbox.
void TellHistoryOfRemovedEvent(BCEvent* event);
