// The core's answers to what the menus, the contact lists, the drop
// targets and the small dialogs ask, installed at start-up.
#include "WindowFacts.h"
#include "AddressBook.h"
#include "BCContact.h"
#include "BCMainWnd.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreHandlers.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "DialogFacts.h"
#include "DropFacts.h"
#include "DroppedFiles.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "Openers.h"
#include "PeriodicWork.h"
#include "SignIn.h"

namespace {

// Answers the windows' questions from the core's global state at the moment of each call; the four
// classes keep no data of their own. InstallWindowFacts hands one object of each class to its
// seam, and RemoveWindowFacts takes them all back with null. Questions about the owner, the main
// window or the browser link get false while that object does not exist, so windows may ask before
// sign-in.
class BCCoreMenuFacts : public BCMenuFacts {
public:
    BCOwner* CurrentOwner() override { return g_owner; }
    int OwnerCount() override { return g_owners.GetCount(); }
    BCOwner* OwnerAt(int index) override
    {
        // An index outside 0 to count - 1 gives null rather than reaching into the array, so a
        // caller's outdated index does no harm.
        return index >= 0 && index < g_owners.GetCount() ? static_cast<BCOwner*>(g_owners[index]) : nullptr;
    }
    bool IsConnectedOrConnecting() override { return IsLoggedIn() || IsConnecting(); }
    bool IsBrowserLinkAvailable() override { return g_browser != nullptr; }
    // The leading :: picks the global function; without it the name would find this member again.
    bool HasFloatingWindow(const BCContact* user) override { return user && ::HasFloatingWindow(user->GetUin()); }
    bool ShouldAnnounceFirstPendingEvent() override { return HasEventToAnnounce(); }
    bool IsMainWindowVisible() override { return g_mainDialog && ::IsWindowVisible(g_mainDialog->m_hWnd); }
    bool IsAlwaysOnTop() override { return g_mainDialog && g_mainDialog->GetAppBarState().alwaysOnTop; }
    // Sound is bit 4 of the option word and the message popup bit 2: a value of 6 turns both on, 4
    // only the sound.
    bool IsSoundOn() override { return g_owner && (g_owner->m_preferences.m_allOptions & 4); }
    bool IsMessagePopupOn() override { return g_owner && (g_owner->m_preferences.m_allOptions & 2); }
    bool IsContactOrOwner(uint32_t uin) override
    {
        // The owner is compared first because the answer must also be true for the user's own
        // number, whatever the contact lookup finds.
        return (g_owner && g_owner->GetUin() == uin) || FindContactByUin(uin) != nullptr;
    }
    bool IsIgnored(uint32_t uin) override { return g_owner && g_owner->IsIgnored(uin); }
};

class BCCoreListFacts : public BCListFacts {
public:
    int BlinkPhase() override { return GetGlobalFlag(); }
    bool IsEventWindowOpen(BCContact* user) override { return user && user->m_windows.ContainsKey(KIND_EVENT_VIEWER); }
    bool IsOwnerDnd() override { return g_owner && (g_owner->m_statusFlags & OWNER_STATUS_DND); }
    void OpenUserEventWindow(BCContact* user) override { ::OpenUserEventWindow(user, 0, 0); }
    void SaveUserRecord(BCContact* user) override { ::SaveUserRecord(user, 0); }
    bool MatchesListFilter(int32_t state, int mode) override { return ::MatchesListFilter(state, mode); }
};

class BCCoreDropFacts : public BCDropFacts {
public:
    void OpenUrlSendDialog(BCContact* user, const char* address) override { OpenSendUrlDialog(user, address); }
    void DropFilesOnUser(BCContact* user, const std::vector<std::string>& files) override
    {
        OpenDroppedFiles(user, files);
    }
};

class BCCoreDialogFacts : public BCDialogFacts {
public:
    void AuthorizeUserFromDialog(BCContact* user, int code, const char* reason) override
    {
        ::AuthorizeUserFromDialog(user, code, reason);
    }
    void ReleaseUserAfterDialog(BCContact* user, int windowKind, int confirmed) override
    {
        // The user is needed to look up the dialog's window by its kind, so without one there is
        // nothing to release. Note that the core's function takes confirmed before the window.
        if (!user)
            return;
        ::ReleaseUserAfterDialog(user, confirmed, user->m_windows.FindWindowByKey(windowKind));
    }
    // A delay of 0 still counts as scheduled; only a negative value means that no reconnect is
    // waiting.
    bool IsReconnectScheduled() override { return g_reconnectDelay >= 0; }
    bool HasBrowserLink() override { return g_browser != nullptr; }
};

// These live as long as the program, since the seams are given their addresses and not copies.
BCCoreMenuFacts g_menuFacts;
BCCoreListFacts g_listFacts;
BCCoreDropFacts g_dropFacts;
BCCoreDialogFacts g_dialogFacts;

} // namespace

void InstallWindowFacts()
{
    SetMenuFacts(&g_menuFacts);
    SetListFacts(&g_listFacts);
    SetDropFacts(&g_dropFacts);
    SetDialogFacts(&g_dialogFacts);
}

void RemoveWindowFacts()
{
    SetMenuFacts(nullptr);
    SetListFacts(nullptr);
    SetDropFacts(nullptr);
    SetDialogFacts(nullptr);
}
