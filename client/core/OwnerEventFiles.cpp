// The owner's event files: set-up, the send-later queue read at set-up and
// the reading of one stored event by its kind.
#include "OwnerEventFiles.h"
#include "BCEvent.h"
#include "HistoryNotices.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <cstdio>

// Opens the record files of one owner's events and keeps the send-later events in memory.
// OpenOwnerEventFiles points the databases at a UIN and turns the queue's records into events
// through ReadEventRecord. The queue owns its events, so an event pointer taken from it is dead
// after the next opening, clearing or removal.
BCRecordDatabase g_historyDatabase;
BCRecordDatabase g_sendLaterDatabase;
BCRecordDatabase g_ignoreDatabase;
BCPtrArray* g_sendLaterEvents = nullptr;
char g_databaseDir[260] = ".";

namespace {

void ClearSendLaterList()
{
    if (!g_sendLaterEvents)
        return;
    g_sendLaterEvents->DeleteAllObjects<BCEvent>();
    delete g_sendLaterEvents;
    g_sendLaterEvents = nullptr;
}

void SetupFile(BCRecordDatabase& database, const char* suffix, uint32_t uin, int enciphered, int threshold)
{
    char base[300];
    snprintf(base, sizeof base, "%s\\%u%s", g_databaseDir, unsigned(uin), suffix);
    // The database may still be on the previous owner's files, so it is closed before it is
    // pointed elsewhere. With directory "." and UIN 12345 the history base is ".\12345msg".
    database.Close();
    database.Setup(base, uin, enciphered, threshold);
    database.Open();
}

void DropFromQueue(BCEvent* event)
{
    // Goes from the end, so RemoveAt does not shift entries still to be checked; without a queue
    // it starts at -1 and does nothing.
    for (int i = g_sendLaterEvents ? g_sendLaterEvents->GetCount() - 1 : -1; i >= 0; --i)
        if (g_sendLaterEvents->GetAt(i) == event)
            g_sendLaterEvents->RemoveAt(i);
}

} // namespace

BCEventReadResult ReadEventRecord(BCRecordDatabase& database, BCIndexEntry* entry, BCEvent** event)
{
    *event = nullptr;
    ZCMemoryStream record;
    if (!database.ReadRecord(entry, record))
        return EVENT_READ_FAILED;
    int16_t kind;
    try {
        // Looks ahead at the second short, the kind, then rewinds because Serialize reads the
        // record from its start.
        record.Seek(0);
        record.ReadShort();
        kind = record.ReadShort();
        record.Seek(0);
    } catch (const ZCException&) {
        return EVENT_READ_SKIPPED;
    }
    BCEvent* built = NewEventOfKind(kind);
    if (!built)
        return EVENT_READ_SKIPPED;
    try {
        built->Serialize(record, ZC_MODE_READ);
    } catch (const ZCException&) {
        delete built;
        return EVENT_READ_SKIPPED;
    }
    // The index entry keeps a plain pointer to the event, while the caller must delete it.
    entry->object = built;
    *event = built;
    return EVENT_READ_OK;
}

int OpenOwnerEventFiles(uint32_t uin)
{
    ClearSendLaterList();
    SetupFile(g_historyDatabase, "msg", uin, 0, 10);
    SetupFile(g_sendLaterDatabase, "snd", uin, 0, 5);
    SetupFile(g_ignoreDatabase, "ign", uin, 1, 5);
    if (!g_sendLaterDatabase.BeginRead())
        return 0;
    for (BCIndexEntry* entry = g_sendLaterDatabase.GetIndex().GetFirst(); entry; entry = entry->Next()) {
        if (entry->key == RECORD_KEY_FREE)
            continue;
        if (entry->key == RECORD_KEY_END)
            break;
        BCEvent* event = nullptr;
        // Only an unreadable record ends the loop; a skipped one leaves event null and the next is
        // tried.
        if (ReadEventRecord(g_sendLaterDatabase, entry, &event) == EVENT_READ_FAILED)
            break;
        if (!event)
            continue;
        if (!g_sendLaterEvents)
            g_sendLaterEvents = new BCPtrArray;
        g_sendLaterEvents->Add(event);
    }
    g_sendLaterDatabase.EndRead();
    return 1;
}

void FreeSendLaterEvents()
{
    ClearSendLaterList();
    if (g_sendLaterDatabase.IsSetUp()) {
        g_sendLaterDatabase.DeleteFiles();
        g_sendLaterDatabase.Open();
    }
}

void RemoveSendLaterEvent(int index)
{
    auto* event = g_sendLaterEvents ? static_cast<BCEvent*>(g_sendLaterEvents->GetAt(index)) : nullptr;
    if (!event)
        return;
    // The event is deleted last, since the record removal and the history notice both still use
    // it.
    g_sendLaterDatabase.DeleteObject(event, -1, 1);
    g_sendLaterEvents->RemoveAt(index);
    TellHistoryOfRemovedEvent(event);
    delete event;
}

void DeleteSendLaterEvents(BCPtrArray& list)
{
    // The list must not be g_sendLaterEvents itself: DropFromQueue would shift the entries being
    // walked.
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(list.GetAt(i));
        g_sendLaterDatabase.DeleteObject(event, -1, 0);
        DropFromQueue(event);
        delete event;
    }
    list.RemoveAll();
    // One flush serves the whole list.
    g_sendLaterDatabase.Flush();
    if (g_sendLaterEvents && g_sendLaterEvents->GetCount() == 0) {
        delete g_sendLaterEvents;
        g_sendLaterEvents = nullptr;
    }
}
