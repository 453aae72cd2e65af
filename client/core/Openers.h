// The functions that open one window per user action. Each first
// activates an open window of its kind in the owner's or the user's list;
// otherwise it asks the openers table for a new window, registers it under
// the kind and shows it. The windows issues fill the table; a kind without
// a maker opens nothing.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCEvent;
class CWnd;

// Window kinds of the openers.
enum BCOpenerKind : int32_t {
    KIND_SEND_MESSAGE = 1,
    KIND_SEND_CHAT = 2,
    KIND_SEND_FILES = 3,
    KIND_SEND_URL = 4,
    KIND_SEND_CONTACTS = 19,
    KIND_BROADCAST = 20,
    KIND_AWAY_FETCH = 1000,
    KIND_BUSY_FETCH = 1001,
    KIND_HISTORY = 2000,
    KIND_EVENT_VIEWER = 2001,
    KIND_SEARCH = 2002,
    KIND_MAIL_CHECK = 2003,
    KIND_REGISTRATION_WIZARD = 2005,
    KIND_USER_INFO = 2007,
    KIND_REASON = 2008,
    KIND_ONLINE_ALERT = 2010,
    KIND_OWNER_PREFS = 2011,
    KIND_ABOUT = 2013,
    KIND_TIPS = 2017,
    KIND_PATCH = 2018,
    KIND_AWAY_MESSAGE = 2019,
    KIND_ADDRESS_BOOK = 2020,
    KIND_REFUSED_NOTICE = 2023,
    KIND_SYSTEM_MESSAGE = 2024,
    KIND_DND_MESSAGE = 2025,
    KIND_DELETE_OWNER = 2026,
    KIND_REMOVE_USER = 2027,
    KIND_SECURITY = 2029,
    KIND_PRIVACY_WARNING = 2030,
    KIND_RIGHT_BUTTON_NOTE = 2031,
    KIND_ALREADY_RUNNING_NOTE = 2032,
    KIND_OFFLINE_NOTICE = 2033,
    KIND_RANDOM_USER = 2035,
    KIND_SEARCH_RESULTS = 2036,
    KIND_NOTES = 2037,
};

// What a maker gets: the user (or null), the kind, the template and the
// opener's own values.
struct BCOpenerRequest {
    BCContact* user = nullptr;
    int32_t kind = 0;
    int templateId = 0;
    const char* text = nullptr;
    const void* data = nullptr;
    intptr_t value = 0;
    CWnd* parent = nullptr;
};
// Makes and creates the window (modeless, not yet shown); null when it
// could not.
typedef CWnd* (*BCWindowMaker)(const BCOpenerRequest& request);
// The windows issues install their makers by kind; null removes one.
void SetWindowMaker(int32_t kind, BCWindowMaker maker);
BCWindowMaker GetWindowMaker(int32_t kind);
// Every opener's common path: activate, else make, register and show.
// The window, or null when none is open and none could be made.
CWnd* OpenOrActivate(BCContact* listOwner, int32_t kind, int32_t subkey, const BCOpenerRequest& request,
                     bool activate = true);

void OpenTipsDialog();
void OpenBroadcastDialog();
void OpenSearchResultsWindow(BCContact* user, const void* results);
void OpenNotesDialog(BCContact* user);
void OpenSearchDialog();
void OpenMailCheckDialog(const char* texts, CWnd* parent);
// The mail check of that POP3 account (kind 2003).
void OpenMailCheckWindow(const char* account, const char* password, const char* server, CWnd* parent);
void OpenUserRequestDialog(BCContact* user);
void OpenAwayMessageFetch(BCContact* user);
void ShowPrivacyWarning();
void ShowAlreadyRunningNote();
void ShowRightButtonNote();
void ShowOfflineNotice(int show);
void OpenRegistrationWizard();
void OpenAddressBook();
void OpenOwnerPrefs(int page);
void OpenSecurityDialog();
void OpenSendDialogByCommand(BCContact* user, UINT command);
void OpenSendChatDialog(BCContact* user);
void OpenChatInviteDialog(int port, uint32_t uin);
void OpenSendUrlDialog(BCContact* user, const char* url);
void OpenSendMessageWindow(BCContact* user, const char* argument);
void OpenQuotedReply(BCContact* user, const char* text);
void OpenSendContactsDialog(BCContact* user, const void* argument);
void OpenSendFilesDialog(BCContact* user, const void* droppedFiles);
void OpenChatRequestDialog(BCContact* user, BCEvent* queued);
void OpenFileRequestDialog(BCContact* user, BCEvent* queued);
void OpenExternalRequestDialog(BCContact* user, BCEvent* queued);
void OpenRemoveUserWizard();
void DeleteOwnerByMenu(uint32_t uin);
void OpenHistory(BCContact* user, int selection);
void OpenUserInfo(BCContact* user, int own);
void OpenResendAuthorizationDialog(BCContact* user);
void OpenOwnerMenuCommand(BCContact* owner, const char* caption, const char* text, int32_t kind);
void OpenAboutDialog();
void OpenStatusReplyDialog(int32_t kind);
void OpenUserEventWindow(BCContact* user, int onlyCheck, int fromTray);
// The reason dialog of a flow kind (Contacts.h), as window kind listKind.
void OpenReasonNotice(BCContact* user, int reasonKind, int32_t windowKind, CWnd* parent);

bool CanShowPopup();
void CloseMainWindow();
int OpenUrlInBrowser(const char* url);
bool IsSingleUrlFile(const void* files);
void DropFilesOnUser(BCContact* user, const void* files);
