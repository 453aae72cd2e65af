// StartClientCore, CloseOwnerSession and ShutdownClientCore.
#include "ClientStartup.h"
#include "AddressBook.h"
#include "BCClock.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCBrowserLink.h"
#include "BCDDEAppServer.h"
#include "BrowserOpeners.h"
#include "BCSessionProxy.h"
#include "ClientGlobals.h"
#include "Contacts.h"
#include "CoreHandlers.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "CoreWindows.h"
#include "Dispatch.h"
#include "Environment.h"
#include "NetworkThreads.h"
#include "Openers.h"
#include "OwnerEventFiles.h"
#include "Owners.h"
#include "PeriodicWork.h"
#include "RecordKeys.h"
#include "Registry.h"
#include "SessionWindows.h"
#include "SignIn.h"
#include <cstdio>
#include <cstring>
#include <string>

// Brings the client core up, ends the owner's session and frees the core's state, all through
// shared globals such as g_owner, g_contacts and g_owners. StartClientCore installs the record
// keys, links and handlers, then reads settings and the owner list, starts the network threads and
// opens the windows, and ends by loading the known owner or registering a new one.
// CloseOwnerSession needs the owner and contact records alive, so it belongs before
// ShutdownClientCore, which deletes them and unhooks the links and handlers last.
char g_versionText[40] = "";
UINT g_userClipboardFormat = 0;

int ReadStartupSoundOption()
{
    DWORD last = 0;
    if (!ReadRegDword(HKEY_CURRENT_USER, CLIENT_REGISTRY_KEY, "Owners", "LastOwner", &last))
        return 1;
    char key[300];
    std::snprintf(key, sizeof key, "%sOwners\\%u\\", CLIENT_REGISTRY_KEY, unsigned(last));
    DWORD options = 0;
    // A known owner without stored options gets no sound, the opposite of the answer when no last
    // owner can be read.
    if (!ReadRegDword(HKEY_CURRENT_USER, key, "Prefs", "All Options", &options))
        return 0;
    // The sound flag is bit 4, worth 16: options 0x13 give 1, options 0x2F give 0.
    return (options >> 4) & 1;
}

int CheckClientClock()
{
    // The clock's failure value, as time() gives it.
    if (BCClock::Seconds() != -1)
        return 1;
    CoreWindows().ShowMessage("Please Check The Clock Settings");
    return 0;
}

int StartClientCore(int minimise, const char* fileArgument)
{
    InstallOwnerRecordKeys();
    InstallSignInLinks();
    InstallClientCoreHandlers();
    ReadDefaultServer();
    ReadClientFolders();
    std::string owners = std::string(CLIENT_REGISTRY_KEY) + "Owners";
    BCOwner* owner = LoadOwnerList(owners.c_str());
    g_owner = owner;
    SetOwnerKey(owner ? owner->GetUin() : 0);
    HWND commandWindow = CoreWindows().GetCommandWindowHandle();
    int oldSockets = owner ? owner->m_preferences.ReadOldSocketsFlag(1) : 0;
    // The second call runs only when the first fails, and tries the opposite socket mode: a stored
    // flag of 1 is retried as 0. If both fail, the start ends before any window is created.
    if (!StartNetworkThreads(commandWindow, oldSockets, 1) && !StartNetworkThreads(commandWindow, !oldSockets, 1))
        return 0;
    CoreWindows().CreateHelperWindow();
    CoreWindows().ShowMainWindow(minimise);
    g_userClipboardFormat = ::RegisterClipboardFormatA("Orvelline Kiv User");
    if (!g_userClipboardFormat) {
        CoreWindows().ShowMessage("Cant register clipboard format");
        return 0;
    }
    StartBrowserLink(&g_appDdeServer);
    if (owner) {
        // LoadOwner runs with no current owner set; the local pointer still supplies the number.
        g_owner = nullptr;
        LoadOwner(owner->GetUin(), minimise, fileArgument);
    } else {
        RegisterNetscapeViewer();
        InstallIncomingBookmarks();
        RegisterNewOwner(0, 1);
    }
    return 1;
}

void CloseOwnerSession()
{
    CoreWindows().CloseSplash();
    if (g_owner) {
        SaveOwnerPrefsGroup(19);
        SaveOwnerPrefsGroup(20);
        SaveLastOwner();
        CloseUserWindowsAndSave(g_owner, 1);
        for (int i = 0; i < g_contacts.GetCount(); ++i) {
            auto* contact = static_cast<BCContact*>(g_contacts[i]);
            // Sends are cancelled while the contact's event window is still open, so the window
            // can receive the message.
            CancelUserSends(contact, 0);
            // This may turn an awaiting contact into an offline one, but it calls InsertContact
            // with save mode 1, which leaves g_contacts alone, so the loop index stays valid.
            CloseUserWindowsAndSave(contact, 1);
            contact->m_windows.DeleteWindowEntries();
        }
        g_owner->m_windows.DeleteWindowEntries();
        CloseAllChats();
        CloseAllFileSessions();
    }
    // Going offline waits until here because closing the windows above can still send declines and
    // notices through the session.
    if (g_sessionProxy)
        GoOffline(1, 1);
    g_autoConnectBlocked = true;
}

void ShutdownClientCore()
{
    // An owner missing from g_owners would be skipped by DeleteAllObjects below, while one that is
    // listed would be freed twice if it were also deleted here.
    bool listed = false;
    for (int i = 0; i < g_owners.GetCount(); ++i)
        listed = listed || g_owners[i] == g_owner;
    if (g_owner && !listed)
        delete g_owner;
    g_owner = nullptr;
    SetAddressBookOwner(nullptr);
    g_contacts.DeleteAllObjects<BCContact>();
    g_transientUsers.DeleteAllObjects<BCContact>();
    ClearAddressBook();
    g_windowKindIds.RemoveAll();
    g_owners.DeleteAllObjects<BCOwner>();
    g_floatingWindows.DestroyAll();
    g_pendingRequests.ForgetAll();
    ClearSessionWindowRecords();
    ClearAddressBook();
    g_userDatabase.Close();
    delete[] g_defaultServerHost;
    g_defaultServerHost = nullptr;
    EndBrowserLink();
    SetCoreLinks(nullptr);
    SetCoreHandlers(nullptr);
}
