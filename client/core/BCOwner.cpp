// The owner record: its stored form, its names and its event files.
#include "BCOwner.h"
#include "BCEvent.h"
#include "OwnerEventFiles.h"
#include "Registry.h"
#include "TextHelpers.h"
#include <atomic>

namespace {

// Keeps the record of a local account: it writes and reads the stored form, picks the name to show
// and manages passwords and stored events. Reading a record parks its SOCKS texts in the object;
// OpenDatabases later hands them to the connection settings that all owners share, then opens the
// event files. The counter here tracks living BCOwner objects, and when the last one is destroyed
// the send-later queue in memory is freed with it.
std::atomic<int> g_liveOwners{0};

// Frees the queue in memory; its files stay for the next start.
void ReleaseSendLaterList()
{
    if (!g_sendLaterEvents)
        return;
    g_sendLaterEvents->DeleteAllObjects<BCEvent>();
    delete g_sendLaterEvents;
    g_sendLaterEvents = nullptr;
}

} // namespace

BCOwner::BCOwner() : BCContact(LIST_STATE_OWNER)
{
    m_protocolVersion = 2;
    UpdateDisplayName();
    ++g_liveOwners;
}

// The delegated constructor has already counted this object, so the counter isn't touched again
// here.
BCOwner::BCOwner(uint32_t uin) : BCOwner()
{
    m_uin = uin;
    m_uinText = uin ? IntToString(int(uin)) : nullptr;
}

BCOwner::~BCOwner()
{
    ReplaceString(&m_password, nullptr);
    ReplaceString(&m_currentPassword, nullptr);
    ReplaceString(&m_readSocksUserName, nullptr);
    ReplaceString(&m_readSocksPassword, nullptr);
    // This pointer only borrows m_systemName, so it is cleared before that text is freed and the
    // base destructor finds null.
    m_displayName = nullptr;
    ReplaceString(&m_systemName, nullptr);
    if (--g_liveOwners == 0)
        ReleaseSendLaterList();
}

int BCOwner::LiveOwners() { return g_liveOwners; }

void BCOwner::Serialize(ZCStream& stream, uint32_t mode)
{
    BCContact::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT) {
        stream.WriteString(m_password);
        stream.WriteInt(m_savePassword);
        stream.WriteInt(m_registrationState);
    } else {
        ReplaceString(&m_password, stream.ReadNewString());
        // The record holds a single password, so the current one starts as a separate copy of it.
        ReplaceString(&m_currentPassword, DupString(m_password));
        m_savePassword = m_savePasswordPrompt = stream.ReadInt();
        m_registrationState = stream.ReadInt();
    }
    if (mode == ZC_MODE_WRIT) {
        m_preferences.Serialize(stream, mode, m_version);
        return;
    }
    // The preferences read their SOCKS texts into the shared settings: they
    // are kept here, and the current owner's put back.
    BCConnectionSettings& connection = BCPreferences::Connection();
    char* userName = connection.socksUserName;
    char* password = connection.socksPassword;
    // With the shared pointers null, reading can't free the current owner's texts, which the two
    // locals now hold.
    connection.socksUserName = connection.socksPassword = nullptr;
    try {
        m_preferences.Serialize(stream, mode, m_version);
    } catch (...) {
        // A read that fails midway may have left new texts here; ReplaceString frees them while
        // putting the old ones back.
        ReplaceString(&connection.socksUserName, userName);
        ReplaceString(&connection.socksPassword, password);
        throw;
    }
    ReplaceString(&m_readSocksUserName, connection.socksUserName);
    ReplaceString(&m_readSocksPassword, connection.socksPassword);
    // Plain assignment, because the texts just read now belong to this object and must not be
    // freed.
    connection.socksUserName = userName;
    connection.socksPassword = password;
    m_socksRead = true;
}

const char* BCOwner::GetDisplayName() const
{
    // The first name that isn't empty wins: an empty nick and the first name "Ann" give "Ann".
    for (const char* name : {m_nick, m_firstName, m_lastName, m_email, m_uinText})
        if (name && *name)
            return name;
    return m_alias;
}

void BCOwner::UpdateDisplayName()
{
    if (!m_displayName) {
        ReplaceString(&m_systemName, DupString("System"));
        m_displayName = m_systemName;
    }
}

bool BCOwner::HasStoredEvents()
{
    if (BCContact::HasStoredEvents())
        return true;
    for (BCIndexEntry* entry = g_sendLaterDatabase.GetIndex().GetFirst(); entry; entry = entry->Next())
        if (entry->key != RECORD_KEY_FREE && entry->key != RECORD_KEY_END)
            return true;
    return false;
}

void BCOwner::RemoveStoredEventsOfKind(int kind)
{
    // Matches are gathered first, since deleting inside the loop would shift the indexes it walks.
    BCPtrArray doomed;
    for (int i = 0; m_storedEvents && i < m_storedEvents->GetCount(); ++i) {
        auto* event = static_cast<BCEvent*>(m_storedEvents->GetAt(i));
        bool match =
            kind == 0 ? event->m_kind != EVENT_SKYBELL && event->m_kind != EVENT_POSTFLARE : event->m_kind == kind;
        if (match)
            doomed.Add(event);
    }
    DeleteStoredEvents(doomed);
}

void BCOwner::Reset(int full)
{
    m_preferences.Clear(full);
    Clear(full);
    ReplaceString(&m_password, nullptr);
    ReplaceString(&m_currentPassword, nullptr);
    m_savePassword = m_savePasswordPrompt = 0;
    m_registrationState = 0;
}

void BCOwner::SetPassword(const char* text)
{
    ReplaceString(&m_password, DupString(text));
    ReplaceString(&m_currentPassword, DupString(text));
}

void BCOwner::SetCurrentPassword(const char* text) { ReplaceString(&m_currentPassword, DupString(text)); }

int BCOwner::OpenDatabases()
{
    // An owner that was never read from a record leaves the shared SOCKS texts as they are.
    if (m_socksRead) {
        BCPreferences::SetSocksUserName(m_readSocksUserName);
        BCPreferences::SetSocksPassword(m_readSocksPassword);
    }
    return OpenOwnerEventFiles(m_uin);
}

void BCOwner::RemoveIncoming(uint32_t uin)
{
    if (g_historyDatabase.IsSetUp())
        g_historyDatabase.DeleteKey(int32_t(uin));
}

// The index has signed keys, so the number is cast as in RemoveIncoming: 3000000000 is looked up
// as -1294967296.
bool BCOwner::IsIgnored(uint32_t uin) { return g_ignoreDatabase.GetIndex().HasKey(int32_t(uin)) != 0; }

void BCOwner::SaveStateFlags() const
{
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "State Flags", m_statusFlags);
}

void BCOwner::LoadStateFlags()
{
    DWORD flags = 0;
    if (ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "State Flags", &flags))
        m_statusFlags = flags;
}
