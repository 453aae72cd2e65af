// The current owner's three event files (history, send-later queue, ignore
// list) and the send-later queue read from them, shared by the whole client.
#pragma once
#include "BCPtrArray.h"
#include "BCRecordDatabase.h"
#include <cstdint>

class BCEvent;

extern BCRecordDatabase g_historyDatabase;
extern BCRecordDatabase g_sendLaterDatabase;
extern BCRecordDatabase g_ignoreDatabase;
// BCEvent; null when nothing is queued.
extern BCPtrArray* g_sendLaterEvents;
// Where the owners' files are kept.
extern char g_databaseDir[260];

// Points the three files at the owner's UIN and reads the send-later queue;
// the result of closing the send-later file, or 0 when it could not be read.
int OpenOwnerEventFiles(uint32_t uin);
void FreeSendLaterEvents();
void RemoveSendLaterEvent(int index);
void DeleteSendLaterEvents(BCPtrArray& list);

// What reading one event record gave.
enum BCEventReadResult { EVENT_READ_OK, EVENT_READ_SKIPPED, EVENT_READ_FAILED };
// Reads the entry's record (between BeginRead and EndRead), builds the event
// by its kind and lets it read itself; kinds above 20 and records that do not
// deserialise are skipped, an unreadable record fails.
BCEventReadResult ReadEventRecord(BCRecordDatabase& database, BCIndexEntry* entry, BCEvent** event);
