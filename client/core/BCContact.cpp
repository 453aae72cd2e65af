// The user record: its texts and names, its stored form, its status and the
// lists of new and stored events it holds.
#include "BCContact.h"
#include "BCEvent.h"
#include "HistoryNotices.h"
#include "OwnerEventFiles.h"
#include "TextHelpers.h"
#include <cstdio>
#include <cstring>

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

// Windows gives the bias in minutes to be added to local time to reach UTC, so one hour east of
// UTC is -60 and goes on as -3600 seconds. If the zone can't be read, 0 is used.
int32_t LocalHalfHours()
{
    TIME_ZONE_INFORMATION zone;
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return BCDateTime::SecondsToHalfHours(long(zone.Bias) * 60);
}

// Seconds between online alerts of one contact.
constexpr int32_t ONLINE_ALERT_PAUSE = 40;

} // namespace

BCContact::BCContact() : BCListItem(LIST_KIND_USER, 0) {}

BCContact::BCContact(int32_t state) : BCListItem(LIST_KIND_USER, state) {}

// SetUin also makes the number text and the display name. With no other name set, the contact is
// shown by its number.
BCContact::BCContact(int32_t state, uint32_t uin) : BCListItem(LIST_KIND_USER, state)
{
    m_authorization = AUTH_NONE;
    SetUin(uin);
}

// The members are filled directly, without the setters, so the display name is worked out once, at
// the end. It has to come last because it points into the texts set above. A number of 0 leaves
// the number text null.
BCContact::BCContact(int32_t state, uint32_t uin, const char* nick, const char* firstName, const char* lastName,
                     const char* email, uint8_t authorization)
    : BCListItem(LIST_KIND_USER, state)
{
    m_uin = uin;
    m_uinText = uin ? IntToString(int(uin)) : nullptr;
    m_nick = DupUnlessEmptyMarker(nick);
    m_firstName = DupUnlessEmptyMarker(firstName);
    m_lastName = DupUnlessEmptyMarker(lastName);
    m_email = DupUnlessEmptyMarker(email);
    m_authorization = authorization;
    m_displayName = FirstNonEmptyName(true);
}

// Every text is duplicated, so both contacts can free their own. The new events, the stored events
// and the window entries are not taken over from the other contact.
BCContact::BCContact(const BCContact& other)
    : BCListItem(other), m_details(other.m_details), m_unseenHistory(other.m_unseenHistory),
      m_headShown(other.m_headShown), m_awayText(DupString(other.m_awayText)), m_extraValue(other.m_extraValue),
      m_statusFlags(other.m_statusFlags), m_timeZone(other.m_timeZone), m_nick(DupString(other.m_nick)),
      m_firstName(DupString(other.m_firstName)), m_lastName(DupString(other.m_lastName)),
      m_email(DupString(other.m_email)), m_uinText(DupString(other.m_uinText)), m_alias(DupString(other.m_alias)),
      m_homePhone(DupString(other.m_homePhone)), m_aboutText(DupString(other.m_aboutText)),
      m_homeCity(DupString(other.m_homeCity)), m_homeState(DupString(other.m_homeState)),
      m_boardText(DupString(other.m_boardText)), m_homePage(DupString(other.m_homePage)),
      m_homeCountry(other.m_homeCountry), m_age(other.m_age), m_gender(other.m_gender),
      m_authorization(other.m_authorization), m_uin(other.m_uin), m_port(other.m_port), m_ip(other.m_ip),
      m_realIp(other.m_realIp), m_protocolVersion(other.m_protocolVersion), m_secondVersion(other.m_secondVersion),
      m_connectionType(other.m_connectionType), m_firstNewKind(other.m_firstNewKind),
      m_previousFirstKind(other.m_previousFirstKind)
{
    // The options are copied, the alert state starts as new.
    m_options = other.m_options;
    m_options.lastAlertTime = 0;
    m_options.showAwayMessage = 1;
    // Computed afresh rather than copied: the other contact's display name points into texts which
    // that contact owns and may free.
    m_displayName = FirstNonEmptyName(true);
}

// Clear keeps the alias, so it is freed here. Clear(1) also drops the window entries and both
// event lists.
BCContact::~BCContact()
{
    BCContact::Clear(1);
    ReplaceString(&m_alias, nullptr);
}

// The order of the array is the order of preference, and the number text is the last resort. A
// contact with an empty nick and the first name "Ann" gives "Ann". The result points into this
// object and is null when there is no name and the number is 0.
const char* BCContact::FirstNonEmptyName(bool withAlias) const
{
    const char* names[] = {withAlias ? m_alias : nullptr, m_nick, m_firstName, m_lastName, m_email};
    for (const char* name : names)
        if (!IsEmpty(name))
            return name;
    return m_uinText;
}

// m_displayName is a borrowed pointer into one of the name texts. Any code that replaces the
// alias, nick, first name, last name, email or number text must call this afterwards, or the
// pointer is left on a freed text.
void BCContact::UpdateDisplayName() { m_displayName = FirstNonEmptyName(true); }

void BCContact::SetAlias(const char* alias)
{
    ReplaceString(&m_alias, DupUnlessEmptyMarker(alias));
    UpdateDisplayName();
}

void BCContact::SetNick(const char* text)
{
    ReplaceString(&m_nick, DupUnlessEmptyMarker(text));
    UpdateDisplayName();
}

void BCContact::SetFirstName(const char* text)
{
    ReplaceString(&m_firstName, DupUnlessEmptyMarker(text));
    UpdateDisplayName();
}

void BCContact::SetLastName(const char* text)
{
    ReplaceString(&m_lastName, DupUnlessEmptyMarker(text));
    UpdateDisplayName();
}

void BCContact::SetEmail(const char* text)
{
    ReplaceString(&m_email, DupUnlessEmptyMarker(text));
    UpdateDisplayName();
}

// This text and those of the setters below take no part in the display name, so no update follows.
void BCContact::SetHomeCity(const char* text) { ReplaceString(&m_homeCity, DupUnlessEmptyMarker(text)); }
void BCContact::SetHomeState(const char* text) { ReplaceString(&m_homeState, DupUnlessEmptyMarker(text)); }
void BCContact::SetHomePhone(const char* text) { ReplaceString(&m_homePhone, DupUnlessEmptyMarker(text)); }
void BCContact::SetHomePage(const char* text) { ReplaceString(&m_homePage, DupUnlessEmptyMarker(text)); }
void BCContact::SetBoardText(const char* text) { ReplaceString(&m_boardText, DupUnlessEmptyMarker(text)); }
void BCContact::SetAboutText(const char* text) { ReplaceString(&m_aboutText, DupUnlessEmptyMarker(text)); }
void BCContact::SetAwayText(const char* text) { ReplaceString(&m_awayText, DupString(text)); }

void BCContact::SetUin(uint32_t uin)
{
    m_uin = uin;
    ReplaceString(&m_uinText, uin ? IntToString(int(uin)) : nullptr);
    UpdateDisplayName();
}

// Once the mode is AUTH_FIXED this setter no longer changes it. Clear, Serialize and
// SetFromAuthText write the member directly and so do replace it.
void BCContact::SetAuthorizationMode(uint8_t mode)
{
    if (m_authorization != AUTH_FIXED)
        m_authorization = mode;
}

const char* BCContact::GetGenderName(int index)
{
    static const char* const names[] = {"Not Specified", "Female", "Male"};
    return index >= 0 && index <= 2 ? names[index] : names[0];
}

// The gender byte comes unchecked from a stored record, so a value above 2 is set to 0 in the
// member itself, not just in the answer.
const char* BCContact::GetGenderText()
{
    if (m_gender > 2)
        m_gender = 0;
    return GetGenderName(m_gender);
}

const char* BCContact::GetAuthorizationText()
{
    // The mode is the index, so modes 1 and 3 share the same text. A larger mode is reset to 0
    // before the lookup.
    static const char* const texts[] = {"Authorize", "Always", "N\\A", "Always"};
    if (m_authorization > 3)
        m_authorization = 0;
    return texts[m_authorization];
}

// The order of the fields is the file format: the reading half must follow the writing half step
// by step. The base part goes first, and m_version must be valid after it, since the reading below
// depends on it.
void BCContact::Serialize(ZCStream& stream, uint32_t mode)
{
    BCListItem::Serialize(stream, mode);
    BCContactOptions& o = m_options;
    if (mode == ZC_MODE_WRIT) {
        for (int32_t value : {o.onlineAlert, o.awayToUser, o.autoAcceptChat, o.autoAddUrl, o.autoReceiveFile,
                              o.fileServerAccess, o.messagePopup, o.acceptInAway, o.acceptInDnd})
            stream.WriteInt(value);
        for (const char* text : {m_alias, m_nick, m_firstName, m_lastName, m_email})
            stream.WriteString(text);
        stream.WriteInt(int32_t(m_uin));
        stream.WriteByte(m_authorization);
        stream.WriteByte(uint8_t(m_timeZone));
        stream.WriteInt(int32_t(m_ip));
        stream.WriteByte(m_gender);
        stream.WriteInt(m_homeCountry);
        stream.WriteInt(m_age);
        for (const char* text : {m_homeCity, m_homeState, m_boardText, m_homePage, m_homePhone, m_aboutText})
            stream.WriteString(text);
        m_details.Serialize(stream, mode, m_version);
        return;
    }
    m_kind = LIST_KIND_USER;
    for (int32_t* value : {&o.onlineAlert, &o.awayToUser, &o.autoAcceptChat, &o.autoAddUrl, &o.autoReceiveFile})
        *value = stream.ReadInt();
    // Records before version 108 lack these four options. Nothing is read for them and the members
    // keep the values they had, so the stream stays in step.
    if (m_version >= 108) {
        for (int32_t* value : {&o.fileServerAccess, &o.messagePopup, &o.acceptInAway, &o.acceptInDnd})
            *value = stream.ReadInt();
    }
    for (char** text : {&m_alias, &m_nick, &m_firstName, &m_lastName, &m_email})
        ReplaceString(text, stream.ReadNewString());
    m_uin = uint32_t(stream.ReadInt());
    ReplaceString(&m_uinText, m_uin ? IntToString(int(m_uin)) : nullptr);
    m_authorization = stream.ReadByte();
    // Must follow the replacing of all five names and the number text, because the old display
    // name pointed into one of them.
    UpdateDisplayName();
    m_timeZone = int8_t(stream.ReadByte());
    m_ip = uint32_t(stream.ReadInt());
    m_gender = stream.ReadByte();
    m_homeCountry = stream.ReadInt();
    m_age = stream.ReadInt();
    for (char** text : {&m_homeCity, &m_homeState, &m_boardText, &m_homePage, &m_homePhone})
        ReplaceString(text, stream.ReadNewString());
    // The about text is in records from version 109 on. For an older one it is emptied, so that a
    // reused object doesn't keep the text of an earlier user.
    ReplaceString(&m_aboutText, m_version >= 109 ? stream.ReadNewString() : nullptr);
    m_details.Serialize(stream, mode, m_version);
}

void BCContact::SetState(int32_t state)
{
    m_state = state;
    if (state == LIST_STATE_NOT_LISTED)
        m_unseenHistory = m_headShown = 0;
    // A state other than 0 wipes the online status, and with it the away text, through
    // SetStatusFlags. State 0 leaves both alone.
    if (state != 0)
        SetStatusFlags(0);
    m_reported = 0;
}

// The away text belongs to the status being replaced, so it is dropped on every call, even if the
// flags are the same. Leaving away also turns the showing of the away message on again.
void BCContact::SetStatusFlags(uint32_t flags)
{
    m_statusFlags = flags;
    if (!(flags & STATUS_AWAY))
        m_options.showAwayMessage = 1;
    ReplaceString(&m_awayText, nullptr);
}

// Unlike SetStatusFlags, this keeps the away text as long as a bit of STATUS_DND remains after the
// mask is removed.
void BCContact::ClearStatusFlags(uint32_t mask)
{
    m_statusFlags &= ~mask;
    if (!(m_statusFlags & STATUS_AWAY))
        m_options.showAwayMessage = 1;
    if (!(m_statusFlags & STATUS_DND))
        ReplaceString(&m_awayText, nullptr);
}

// With query set, only the option is reported and the alert time stays untouched. Otherwise the
// call counts as an appearance and restarts the pause.
bool BCContact::ShouldAlertOnline(bool query)
{
    if (query)
        return m_options.onlineAlert != 0;
    if (!m_options.onlineAlert)
        return false;
    int32_t now = int32_t(CurrentTime());
    int32_t previous = m_options.lastAlertTime;
    // The time is stored even when the answer is no, so the pause runs from the last appearance,
    // not the last alert. After one at 1000, calls at 1030 and 1060 give false, and one at 1101
    // gives true, being 41 seconds after 1060.
    m_options.lastAlertTime = now;
    return previous == 0 || now - previous > ONLINE_ALERT_PAUSE;
}

// Deletes the events as well as the array. The pointer is taken by reference so that the caller's
// member becomes null and a second call does nothing.
void BCContact::FreeEventList(BCPtrArray*& list)
{
    if (!list)
        return;
    list->DeleteAllObjects<BCEvent>();
    delete list;
    list = nullptr;
}

// Empties the record for reuse. The alias and m_uin stay, but the number text goes, so SetUin or a
// read is needed to bring it back.
void BCContact::Clear(int closeWindows)
{
    m_timeZone = int8_t(LocalHalfHours());
    m_unseenHistory = m_headShown = 0;
    m_options = BCContactOptions();
    for (char** text : {&m_nick, &m_firstName, &m_lastName, &m_email, &m_homePage, &m_uinText, &m_homeCity,
                        &m_homeState, &m_boardText, &m_aboutText, &m_homePhone})
        ReplaceString(text, nullptr);
    // Only the alias can still supply a name here. Without one the display name becomes null.
    UpdateDisplayName();
    m_ip = m_realIp = 0;
    m_connectionType = 0;
    m_firstNewKind = m_previousFirstKind = 0;
    m_authorization = AUTH_NONE;
    FreeEventList(m_newEvents);
    // The index entries of the history point at these events, so they must let go before the
    // events are deleted. A temporary contact's events were never stored by AddStoredEvent, so it
    // has no entries to reset.
    if (m_storedEvents && m_state != LIST_STATE_TEMPORARY)
        ForgetStoredObjects();
    FreeEventList(m_storedEvents);
    if (closeWindows)
        m_windows.DeleteWindowEntries();
    ReplaceString(&m_awayText, nullptr);
}

// Writes nick, first name, last name, email and authorization digit with four separators between
// them, the form SetFromAuthText takes apart. A missing text still keeps its place. Too long a
// result is cut to fit and stays terminated; a size of 0 or less leaves the buffer alone.
char* BCContact::FormatUserFields(char* buffer, int size) const
{
    if (size <= 0)
        return buffer;
    auto field = [](const char* text) { return text ? text : ""; };
    snprintf(buffer, size_t(size), "%s%c%s%c%s%c%s%c%d", field(m_nick), USER_FIELD_SEPARATOR, field(m_firstName),
             USER_FIELD_SEPARATOR, field(m_lastName), USER_FIELD_SEPARATOR, field(m_email), USER_FIELD_SEPARATOR,
             int(m_authorization));
    return buffer;
}

void BCContact::SetFromAuthText(const char* text)
{
    struct Field {
        char** target;
        // The limits leave out the terminator: the longest, 59, needs exactly the 60 bytes of the
        // value buffer below. Raising a limit means enlarging that buffer.
        int limit;
    } fields[] = {{&m_nick, 19}, {&m_firstName, 19}, {&m_lastName, 19}, {&m_email, 59}};
    const char* p = text ? text : "";
    for (const Field& f : fields) {
        char value[60];
        int length = CopyField(p, value, USER_FIELD_SEPARATOR, f.limit + 1);
        ReplaceString(f.target, DupUnlessEmptyMarker(value));
        p += length;
        // The separator is stepped over, but never the end of the text. If fields are missing, p
        // stays on the terminator and the remaining ones come out empty.
        if (*p)
            ++p;
    }
    // One digit from 0 to 3 is accepted; anything else, including a missing field, gives
    // AUTH_NONE.
    m_authorization = *p >= '0' && *p <= '3' ? uint8_t(*p - '0') : AUTH_NONE;
    UpdateDisplayName();
}

// Finds the fifth separator, which ends the five user fields when more text follows. Writing | for
// the separator, "a|b|c|d|1|hi" gives 9. With fewer than five separators the result is the whole
// length.
int ParseUserFieldsLength(const char* text)
{
    if (!text)
        return 0;
    int index = 0;
    for (int separators = 0; text[index]; ++index) {
        if (text[index] == USER_FIELD_SEPARATOR && ++separators == 5)
            return index;
    }
    return index;
}

// Returns a pointer into the given text, just behind the fifth separator: "hi" in the same
// example. If nothing follows the fields it points at the terminator, so the result is never null.
const char* SkipUserFields(const char* text)
{
    if (!text)
        return "";
    int index = ParseUserFieldsLength(text);
    return text[index] ? text + index + 1 : text + index;
}

// --- new events

void BCContact::AddNewEvent(BCEvent* event)
{
    // The list is made on first use. It takes over the event until TakeNewEvent hands it out or
    // Clear deletes it.
    if (!m_newEvents)
        m_newEvents = new BCPtrArray;
    // Finds the place that keeps the list in time order. Events with equal times are passed, so
    // they keep their order of arrival. With times 10 and 20 in the list and the 10 on show, a new
    // event of time 5 goes second, giving 10, 5, 20.
    int index = 0;
    while (index < m_newEvents->GetCount()
           && CompareEventTimes(static_cast<BCEvent*>(m_newEvents->GetAt(index)), event) <= 0)
        ++index;
    // The event on show stays where it is.
    if (index == 0 && m_headShown && m_newEvents->GetCount() > 0)
        index = 1;
    m_newEvents->InsertAt(index, event);
    // Read from the head, not from the event added, which may have landed further back.
    m_firstNewKind = static_cast<BCEvent*>(m_newEvents->GetAt(0))->m_kind;
}

BCEvent* BCContact::FirstNewEvent() const
{
    return HasNewEvents() ? static_cast<BCEvent*>(m_newEvents->GetAt(0)) : nullptr;
}

bool BCContact::IsUrgentFirst() const
{
    BCEvent* head = FirstNewEvent();
    return head && (head->m_flags & EVENT_FLAG_URGENT);
}

// Takes the oldest place in the queue, the head. If the event goes to the history, m_storedEvents
// owns it and the caller must not delete the result. A message, or a call without toHistory,
// leaves it to the caller alone.
BCEvent* BCContact::TakeNewEvent(bool toHistory, bool markAnswered)
{
    if (!HasNewEvents())
        return nullptr;
    auto* event = static_cast<BCEvent*>(m_newEvents->RemoveAt(0));
    m_previousFirstKind = m_firstNewKind;
    BCEvent* head = FirstNewEvent();
    m_firstNewKind = head ? head->m_kind : 0;
    if (toHistory) {
        // The outcome must be set before AddStoredEvent, which writes the event to the history
        // file.
        if (markAnswered && event->m_outcome == OUTCOME_UNANSWERED)
            event->m_outcome = 1;
        if (event->m_kind != EVENT_MESSAGE)
            AddStoredEvent(event);
    }
    return event;
}

// --- stored events (the history)

void BCContact::AddStoredEvent(BCEvent* event)
{
    // The stored list owns the event from here on.
    if (!m_storedEvents)
        m_storedEvents = new BCPtrArray;
    m_storedEvents->Add(event);
    // A temporary contact's history is kept in memory alone.
    if (m_state != LIST_STATE_TEMPORARY && g_historyDatabase.IsSetUp())
        g_historyDatabase.StoreObject(1, int32_t(m_uin), event);
    TellHistoryOfAddedEvent(this, event);
}

void BCContact::LoadStoredEvents()
{
    // For a temporary contact the list in memory is the sole copy, so it must not be thrown away
    // for a reload.
    if (m_state == LIST_STATE_TEMPORARY)
        return;
    // Dropping the loaded events first keeps a repeated call from listing them twice.
    FreeStoredEvents();
    if (!g_historyDatabase.IsSetUp() || !g_historyDatabase.BeginRead())
        return;
    for (BCIndexEntry* entry = g_historyDatabase.GetIndex().FirstOfKey(int32_t(m_uin)); entry;) {
        BCIndexEntry* older = entry->NextOfKey();
        BCEvent* event = nullptr;
        BCEventReadResult result = ReadEventRecord(g_historyDatabase, entry, &event);
        // A failed read ends the loading, but the events read so far stay in the list and EndRead
        // is still reached. A record that yields no event without failing is skipped.
        if (result == EVENT_READ_FAILED)
            break;
        if (event) {
            if (!m_storedEvents)
                m_storedEvents = new BCPtrArray;
            m_storedEvents->Add(event);
        }
        entry = older;
    }
    g_historyDatabase.EndRead();
}

void BCContact::FreeStoredEvents()
{
    if (m_state == LIST_STATE_TEMPORARY)
        return;
    FreeEventList(m_storedEvents);
    ForgetStoredObjects();
}

// Only the pointers from the index to loaded events are cleared; the records stay in the file. It
// finds the entries by m_uin, so the number must still be the one the events were stored under.
void BCContact::ForgetStoredObjects()
{
    if (!g_historyDatabase.IsSetUp())
        return;
    for (BCIndexEntry* entry = g_historyDatabase.GetIndex().FirstOfKey(int32_t(m_uin)); entry; entry = entry->NextOfKey())
        entry->object = nullptr;
}

// The caller becomes the owner. The record in the history file is not deleted. An emptied list is
// freed, so m_storedEvents is null again.
BCEvent* BCContact::TakeStoredEvent(int index)
{
    if (!m_storedEvents)
        return nullptr;
    auto* event = static_cast<BCEvent*>(m_storedEvents->RemoveAt(index));
    if (m_storedEvents->GetCount() == 0) {
        delete m_storedEvents;
        m_storedEvents = nullptr;
    }
    return event;
}

// Deletes the events for good, from file and memory. The list passed must not be m_storedEvents
// itself, because the inner loop removes from that array while the outer one counts through the
// list.
void BCContact::DeleteStoredEvents(BCPtrArray& list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(list.GetAt(i));
        // The database is given the event's pointer, so this has to happen before the event is
        // deleted.
        if (g_historyDatabase.IsSetUp())
            g_historyDatabase.DeleteObject(event, int32_t(m_uin), 0);
        // Runs backwards so that a removal doesn't shift entries still to be checked. With no
        // loaded list it starts at -1 and does nothing.
        for (int j = m_storedEvents ? m_storedEvents->GetCount() - 1 : -1; j >= 0; --j)
            if (m_storedEvents->GetAt(j) == event)
                m_storedEvents->RemoveAt(j);
        delete event;
    }
    list.RemoveAll();
    // One flush after the loop covers all the deletions.
    if (g_historyDatabase.IsSetUp())
        g_historyDatabase.Flush();
    if (m_storedEvents && m_storedEvents->GetCount() == 0) {
        delete m_storedEvents;
        m_storedEvents = nullptr;
    }
}

void BCContact::RemoveStoredEventsByDirection(bool sent)
{
    // The matches are gathered in a separate array first, as DeleteStoredEvents needs. Only loaded
    // events are looked at, so LoadStoredEvents has to come before for the whole history to be
    // covered.
    BCPtrArray doomed;
    for (int i = 0; m_storedEvents && i < m_storedEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(m_storedEvents->GetAt(i));
        // With sent false this picks every event whose direction is not EVENT_SENT.
        if ((event->m_direction == EVENT_SENT) == sent)
            doomed.Add(event);
    }
    DeleteStoredEvents(doomed);
}

// Answers from the index when nothing is loaded, without reading any record.
bool BCContact::HasStoredEvents()
{
    if (m_storedEvents && m_storedEvents->GetCount() > 0)
        return true;
    return m_state != LIST_STATE_TEMPORARY && g_historyDatabase.IsSetUp()
           && g_historyDatabase.GetIndex().HasKey(int32_t(m_uin));
}

int BCContact::CountStoredRecords() { return g_historyDatabase.GetIndex().CountKey(int32_t(m_uin)); }

// Passes on just the events held in memory; records that aren't loaded are not visited.
void BCContact::SaveStoredEvents()
{
    if (!g_historyDatabase.IsSetUp())
        return;
    for (int i = 0; m_storedEvents && i < m_storedEvents->GetCount(); ++i)
        g_historyDatabase.StoreObject(0, int32_t(m_uin), static_cast<BCEvent*>(m_storedEvents->GetAt(i)));
}

// --- the send-later queue

void BCContact::CollectSendLaterEvents(BCPtrArray& list, int32_t direction)
{
    // Entries without a loaded event are passed over. The list only borrows the events, so the
    // caller must not delete them through it.
    for (BCIndexEntry* entry = g_sendLaterDatabase.GetIndex().FirstOfKey(int32_t(m_uin)); entry;
         entry = entry->NextOfKey()) {
        auto* event = static_cast<BCEvent*>(entry->object);
        if (event && event->m_direction == direction)
            list.Add(event);
    }
}

void BCContact::AddSendLaterEvent(BCEvent* event)
{
    // The queue is shared by all contacts; the number used as the key ties an event to this one.
    if (!g_sendLaterEvents)
        g_sendLaterEvents = new BCPtrArray;
    g_sendLaterEvents->Add(event);
    if (g_sendLaterDatabase.IsSetUp())
        g_sendLaterDatabase.StoreObject(1, int32_t(m_uin), event);
    TellHistoryOfQueuedEvent(event);
}

// With fromList set, the answer is 1 or 0 for whether the shared queue holds anything, for
// whichever contact. Otherwise it is the number of records under this contact's number.
int BCContact::CountPending(int fromList)
{
    if (fromList)
        return g_sendLaterEvents && g_sendLaterEvents->GetCount() > 0;
    return g_sendLaterDatabase.GetIndex().CountKey(int32_t(m_uin));
}
