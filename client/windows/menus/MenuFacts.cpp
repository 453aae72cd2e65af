// The base answers of the menu builders' questions.
#include "MenuFacts.h"

#include "AddressBook.h"
#include "BCOwner.h"
#include "BCPreferences.h"

namespace {
// Keeps the one object that answers the builders' questions, reached through MenuFacts(). The
// pointer starts at the static base and SetMenuFacts(null) returns to it, so it is never null.
// Some base answers build on other virtual ones: replacing CurrentOwner alone also changes
// auto-hide, the broadcast right and IsContactOrOwner, and through that IsKnownUser.
BCMenuFacts g_baseFacts;
BCMenuFacts* g_facts = &g_baseFacts;
} // namespace

BCOwner* BCMenuFacts::CurrentOwner() { return nullptr; }
int BCMenuFacts::OwnerCount() { return 0; }
BCOwner* BCMenuFacts::OwnerAt(int) { return nullptr; }
bool BCMenuFacts::IsConnectedOrConnecting() { return false; }
int BCMenuFacts::ConnectionType() { return BCPreferences::Connection().connectionType; }
bool BCMenuFacts::IsBrowserLinkAvailable() { return false; }
bool BCMenuFacts::HasFloatingWindow(const BCContact*) { return false; }
bool BCMenuFacts::ShouldAnnounceFirstPendingEvent() { return false; }
bool BCMenuFacts::IsMainWindowVisible() { return false; }
bool BCMenuFacts::IsAlwaysOnTop() { return false; }
bool BCMenuFacts::IsSoundOn() { return false; }
bool BCMenuFacts::IsMessagePopupOn() { return false; }

bool BCMenuFacts::IsAutoHideOn()
{
    BCOwner* owner = CurrentOwner();
    return owner && owner->m_preferences.m_autoHide != 0;
}

bool BCMenuFacts::HasBroadcastRight()
{
    BCOwner* owner = CurrentOwner();
    return owner && owner->m_preferences.m_broadcastRight != 0;
}

bool BCMenuFacts::IsContactOrOwner(uint32_t uin)
{
    BCOwner* owner = CurrentOwner();
    return owner && owner->GetUin() == uin;
}

bool BCMenuFacts::IsKnownUser(uint32_t uin) { return IsContactOrOwner(uin) || IsOtherUser(uin); }
bool BCMenuFacts::IsOtherUser(uint32_t uin) { return FindOtherUser(uin) != nullptr; }
bool BCMenuFacts::IsIgnored(uint32_t) { return false; }

BCMenuFacts& MenuFacts() { return *g_facts; }
// Only the pointer is kept, and nothing here deletes it, so the installed object must outlive its
// use or be replaced first.
void SetMenuFacts(BCMenuFacts* facts) { g_facts = facts ? facts : &g_baseFacts; }
