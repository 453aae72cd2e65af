// The openers: one window per user action, found before it is made. The
// makers come from the windows that own each kind.
#include "Openers.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "PeriodicWork.h"
#include "WindowSeam.h"
#include <map>
#include <string>

namespace {

// Keeps one maker function per window kind and uses it to open a window, or bring forward the one
// already open, for a user action. An opener picks the contact whose window list is searched and
// passes its own values through Open, which packs them into a request for OpenOrActivate. That
// function looks in the list first, and only on a miss calls the maker, adds the new window to the
// list and shows it. The list chosen decides how far "one window" reaches: the owner's list gives
// one for the whole client, a user's list one for that user.
std::map<int32_t, BCWindowMaker>& Makers()
{
    // Built on the first call, so makers may be installed during static set-up of other files,
    // whatever its order.
    static std::map<int32_t, BCWindowMaker> makers;
    return makers;
}

// Kinds handed out from 2038 upward share one maker, the external
// application's send dialog.
constexpr int32_t KIND_EXTERNAL_SEND = 173;

// Read afresh at each call, since the owner changes; while it is null OpenOrActivate opens
// nothing.
BCContact* OwnerList() { return g_owner; }

// The list and the user are separate on purpose: the list says where the window is registered, the
// user whom it is about. Text and data travel as bare pointers, so they must stay valid until the
// call returns.
CWnd* Open(BCContact* list, int32_t kind, int templateId, BCContact* user = nullptr, const char* text = nullptr,
           const void* data = nullptr, intptr_t value = 0, int32_t subkey = WINDOW_NO_SUBKEY, bool activate = true)
{
    BCOpenerRequest request;
    request.user = user;
    request.kind = kind;
    request.templateId = templateId;
    request.text = text;
    request.data = data;
    request.value = value;
    request.parent = CoreLinks().MainWindow();
    return OpenOrActivate(list, kind, subkey, request, activate);
}

} // namespace

void SetWindowMaker(int32_t kind, BCWindowMaker maker)
{
    if (maker)
        Makers()[kind] = maker;
    else
        Makers().erase(kind);
}

BCWindowMaker GetWindowMaker(int32_t kind)
{
    // A lookup with [] would insert a null maker for each unknown kind asked about; find leaves
    // the map alone.
    auto found = Makers().find(kind);
    return found == Makers().end() ? nullptr : found->second;
}

CWnd* OpenOrActivate(BCContact* listOwner, int32_t kind, int32_t subkey, const BCOpenerRequest& request, bool activate)
{
    if (!listOwner)
        return nullptr;
    BCWindowList& list = listOwner->m_windows;
    // Without a subkey the kind alone decides. With one, both must match, so windows of the same
    // kind can stand side by side, such as one per UIN from DeleteOwnerByMenu.
    int existing = subkey == WINDOW_NO_SUBKEY ? list.IndexOfKey(kind) : -1;
    for (int i = 0; i < list.GetCount() && existing < 0; ++i)
        if (list.EntryAt(i)->m_key == kind && list.EntryAt(i)->m_subkey == subkey)
            existing = i;
    if (existing >= 0) {
        // The request is not handed to a window that is already open; it keeps the values it was
        // made with.
        if (activate)
            list.EntryAt(existing)->Activate();
        return list.EntryAt(existing)->m_window;
    }
    // Only the maker is shared, not the registration: kind 2040 is made by the maker of 173 but
    // listed as 2040, so one user can have several such dialogs.
    BCWindowMaker maker = GetWindowMaker(kind >= FIRST_ALLOCATED_WINDOW_KIND ? KIND_EXTERNAL_SEND : kind);
    if (!maker)
        return nullptr;
    CWnd* window = maker(request);
    if (!window)
        return nullptr;
    // Listed before it is shown, because ShowWindow sends messages at once and an opener run from
    // them must already find this window.
    list.Add(window, kind, subkey);
    if (HWND handle = GetWindowHandle(window))
        ShowWindow(handle, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    return window;
}

void OpenReasonNotice(BCContact* user, int reasonKind, int32_t windowKind, CWnd* parent)
{
    const char* caption = nullptr;
    const char* text = nullptr;
    // A reason without texts opens nothing. The caption travels in text and the body in data.
    if (!GetReasonKindTexts(reasonKind, &caption, &text))
        return;
    BCOpenerRequest request;
    request.user = user;
    request.kind = windowKind;
    request.templateId = 110;
    request.text = caption;
    request.data = text;
    request.value = reasonKind;
    request.parent = parent ? parent : CoreLinks().MainWindow();
    OpenOrActivate(user, windowKind, WINDOW_NO_SUBKEY, request);
}

void OpenTipsDialog() { Open(OwnerList(), KIND_TIPS, 1545); }
void OpenBroadcastDialog() { Open(OwnerList(), KIND_BROADCAST, 1613); }
void OpenSearchResultsWindow(BCContact* user, const void* results)
{
    Open(user, KIND_SEARCH_RESULTS, 1598, user, nullptr, results);
}
// Listed under the owner, so there is one notes window in all; the user goes only into the
// request.
void OpenNotesDialog(BCContact* user) { Open(OwnerList(), KIND_NOTES, 1604, user); }
void OpenSearchDialog() { Open(OwnerList(), KIND_SEARCH, 1600); }
void OpenMailCheckDialog(const char* texts, CWnd* parent)
{
    // Filled by hand instead of through Open, because the parent is the caller's and not the main
    // window.
    BCOpenerRequest request;
    request.kind = KIND_MAIL_CHECK;
    request.templateId = 1564;
    request.text = texts;
    request.parent = parent;
    OpenOrActivate(OwnerList(), KIND_MAIL_CHECK, WINDOW_NO_SUBKEY, request);
}
void OpenMailCheckWindow(const char* account, const char* password, const char* server, CWnd* parent)
{
    // Server, account and password, each ended by a NUL.
    std::string texts;
    // A null still adds its NUL, so the three texts keep their places. c_str() ends the block with
    // one NUL more, and a reader must step over the inner ones, as strlen stops after the server.
    for (const char* text : {server, account, password}) {
        texts += text ? text : "";
        texts += '\0';
    }
    OpenMailCheckDialog(texts.c_str(), parent);
}
void OpenUserRequestDialog(BCContact* user) { Open(user, KIND_BUSY_FETCH, 164, user); }
void OpenAwayMessageFetch(BCContact* user)
{
    if (!user)
        return;
    // The version is tested first: a user of version 1 with connection type 6 gets 61497, not
    // 61582. All three cases share one kind, so a user has one such window.
    if (user->m_protocolVersion <= 1)
        Open(user, KIND_AWAY_FETCH, 181, user, nullptr, nullptr, 61497);
    else if (user->m_connectionType == 6)
        Open(user, KIND_AWAY_FETCH, 181, user, nullptr, nullptr, 61582);
    else
        Open(user, KIND_AWAY_FETCH, 164, user);
}

namespace {
void ShowWarning(int32_t kind, BCWarning warning, const char* caption, bool activate = true)
{
    // Without an owner there is no preference to ask, and nothing is shown.
    if (g_owner && g_owner->m_preferences.GetWarning(warning))
        Open(OwnerList(), kind, 1562, nullptr, caption, nullptr, 0, WINDOW_NO_SUBKEY, activate);
}
} // namespace

void ShowPrivacyWarning() { ShowWarning(KIND_PRIVACY_WARNING, WARN_INVISIBLE, "Privacy Status"); }
void ShowAlreadyRunningNote() { ShowWarning(KIND_ALREADY_RUNNING_NOTE, WARN_RUN_TWICE, "Opening Kiv Note:"); }
void ShowRightButtonNote() { ShowWarning(KIND_RIGHT_BUTTON_NOTE, WARN_LEFT_BUTTON, "Right mouse button note"); }
void ShowOfflineNotice(int show)
{
    if (show)
        ShowWarning(KIND_OFFLINE_NOTICE, WARN_LAST_STATUS, "Last Status", false);
    else if (g_owner)
        g_owner->m_windows.CloseByKey(KIND_OFFLINE_NOTICE);
    // Runs whether the notice was opened, closed or held back by the preference.
    CoreLinks().RedrawContact(nullptr);
}
void OpenRegistrationWizard()
{
    Open(OwnerList(), KIND_REGISTRATION_WIZARD, 1601, g_owner);
    // From here CanShowPopup refuses popups, until the connection state changes.
    g_connectionState = CONNECTION_REGISTERING;
    CoreLinks().SetStatusDisplay(SHOW_REGISTERING);
}
void OpenAddressBook() { Open(OwnerList(), KIND_ADDRESS_BOOK, 0); }
void OpenOwnerPrefs(int page) { Open(OwnerList(), KIND_OWNER_PREFS, 1541, g_owner, nullptr, nullptr, page); }
void OpenSecurityDialog() { Open(OwnerList(), KIND_SECURITY, 1566); }
void OpenSendDialogByCommand(BCContact* user, UINT command)
{
    if (!user)
        return;
    // Taken after the null check, so that no kind is used up in vain; it must be given back when
    // no window comes of it.
    int32_t kind = AllocateWindowKind();
    // The value is the command counted from 33078, so command 33080 gives 2.
    if (!Open(user, kind, 173, user, nullptr, nullptr, intptr_t(command) - 33078))
        FreeWindowKind(kind);
}
void OpenSendChatDialog(BCContact* user) { Open(user, KIND_SEND_CHAT, 150, user); }
void OpenChatInviteDialog(int port, uint32_t uin)
{
    // A UIN that is not a contact opens nothing. The window shares its kind with
    // OpenSendChatDialog, so an open chat dialog is activated and the port is not used.
    if (BCContact* user = FindContactByUin(uin))
        Open(user, KIND_SEND_CHAT, 150, user, nullptr, nullptr, port);
}
void OpenSendUrlDialog(BCContact* user, const char* url) { Open(user, KIND_SEND_URL, 152, user, url); }
void OpenSendMessageWindow(BCContact* user, const char* argument)
{
    Open(user, KIND_SEND_MESSAGE, 143, user, argument);
}
void OpenQuotedReply(BCContact* user, const char* text)
{
    if (!user)
        return;
    // The name is checked because building a std::string from null is undefined.
    std::string quoted =
        std::string(user->GetDisplayName() ? user->GetDisplayName() : "") + " Wrote:\r\n" + (text ? text : "");
    // The limit covers the heading too: for "Ann" it takes 12 characters, leaving 1987 for the
    // quoted text.
    if (quoted.size() > 1999)
        quoted.resize(1999);
    // The string dies when this returns, so the maker has to copy the text while it makes the
    // window.
    Open(OwnerList(), KIND_SEND_MESSAGE, 143, user, quoted.c_str());
}
void OpenSendContactsDialog(BCContact* user, const void* argument)
{
    Open(user, KIND_SEND_CONTACTS, 1590, user, nullptr, argument);
}
void OpenSendFilesDialog(BCContact* user, const void* droppedFiles)
{
    CWnd* window = Open(user, KIND_SEND_FILES, 151, user, nullptr, droppedFiles);
    // Open also returns a window that was already there, so asking again without files brings up
    // the choice again. The message is posted, so it is handled after this call has returned.
    if (window && !droppedFiles)
        if (HWND handle = GetWindowHandle(window))
            PostMessageA(handle, BC_MSG_CHOOSE_FILES, 0, 0);
}
void OpenChatRequestDialog(BCContact* user, BCEvent* queued)
{
    // Opened without activation, so a request that comes in does not take the focus from what the
    // user is doing.
    Open(user, KIND_SEND_CHAT, 150, user, nullptr, queued, 0, WINDOW_NO_SUBKEY, false);
}
void OpenFileRequestDialog(BCContact* user, BCEvent* queued)
{
    // Value 1: the data is a kept request, not dropped files.
    Open(user, KIND_SEND_FILES, 151, user, nullptr, queued, 1, WINDOW_NO_SUBKEY, false);
}
void OpenExternalRequestDialog(BCContact* user, BCEvent* queued)
{
    if (!user)
        return;
    int32_t kind = AllocateWindowKind();
    if (!Open(user, kind, 173, user, nullptr, queued, 0, WINDOW_NO_SUBKEY, false))
        FreeWindowKind(kind);
}
void OpenRemoveUserWizard() { Open(OwnerList(), KIND_REMOVE_USER, 257, g_owner); }
void DeleteOwnerByMenu(uint32_t uin)
{
    // The UIN is both value and subkey, which allows one dialog per owner to be removed.
    Open(OwnerList(), KIND_DELETE_OWNER, 257, nullptr, nullptr, nullptr, intptr_t(uin), int32_t(uin));
}
void OpenHistory(BCContact* user, int selection)
{
    // Checked here because m_unseenHistory is written below; it is cleared only when a history
    // window is there.
    if (!user)
        return;
    // The history's maker reads the stored events before the window exists;
    // reading them again here would free what an open history shows.
    if (Open(user, KIND_HISTORY, 136, user, nullptr, nullptr, selection))
        user->m_unseenHistory = 0;
}
void OpenUserInfo(BCContact* user, int own)
{
    // With own set the user argument is ignored, and the window goes into the owner's list.
    BCContact* shown = own ? g_owner : user;
    Open(shown, KIND_USER_INFO, 1595, shown, nullptr, nullptr, own);
}
void OpenResendAuthorizationDialog(BCContact* user) { OpenReasonNotice(user, 15, KIND_REASON, nullptr); }
void OpenOwnerMenuCommand(BCContact* owner, const char* caption, const char* text, int32_t kind)
{
    // A real owner gets a window per UIN; for any other contact, or null, there is one per kind.
    int32_t subkey = owner && owner->GetState() == LIST_STATE_OWNER ? int32_t(owner->GetUin()) : WINDOW_NO_SUBKEY;
    Open(OwnerList(), kind, 185, owner, caption, text, 0, subkey);
}
void OpenAboutDialog() { Open(OwnerList(), KIND_ABOUT, 100); }
void OpenStatusReplyDialog(int32_t kind) { Open(OwnerList(), kind, 1546); }
void OpenUserEventWindow(BCContact* user, int onlyCheck, int fromTray)
{
    if (!user)
        return;
    // Without new events the stored ones are shown instead, unless the caller only checks;
    // onlyCheck never opens a window.
    if (!user->HasNewEvents()) {
        if (!onlyCheck && user->HasStoredEvents())
            OpenHistory(user, 0);
        return;
    }
    if (onlyCheck)
        return;
    BCEvent* first = user->FirstNewEvent();
    if (Open(user, KIND_EVENT_VIEWER, 126, user, nullptr, first, fromTray)) {
        // The event leaves the pending list only once a viewer is there, so a failed opening keeps
        // it waiting. The loop must stop after RemoveAt, which shifts the later entries.
        for (int i = 0; i < g_pendingEvents.GetCount(); ++i)
            if (g_pendingEvents[i] == first) {
                g_pendingEvents.RemoveAt(i);
                break;
            }
        ShowRightButtonNote();
    }
}

bool CanShowPopup() { return g_connectionState != CONNECTION_REGISTERING && !CoreLinks().HasModalDialog(); }

void CloseMainWindow()
{
    // Posted, not sent, so the caller finishes before the window starts to close.
    if (CWnd* main = CoreLinks().MainWindow())
        if (HWND handle = GetWindowHandle(main))
            PostMessageA(handle, WM_CLOSE, 0, 0);
}

int OpenUrlInBrowser(const char* url) { return CoreLinks().OpenUrlInBrowser(url); }

// Null and 0 ask only whether it is a single URL; DropFilesOnUser passes a buffer to get the URL
// itself.
bool IsSingleUrlFile(const void* files) { return CoreLinks().SingleUrlOfFiles(files, nullptr, 0); }

void DropFilesOnUser(BCContact* user, const void* files)
{
    char url[1024];
    if (CoreLinks().SingleUrlOfFiles(files, url, sizeof url))
        OpenSendUrlDialog(user, url);
    else
        OpenSendFilesDialog(user, files);
}
