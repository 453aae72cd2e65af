// What the windows hand on to the core: the worker threads' notifications
// that arrive at the command window, and the per-user work that windows
// showing users outside the contact list ask for. The core installs its
// handlers when it starts; until then the base does nothing and answers
// nothing, and tests install recorders.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCOwner;
class BCPeerAddress;
class CWnd;

class BCCoreHandlers {
public:
    virtual ~BCCoreHandlers() = default;

    // Notifications; an object that comes in lParam is the core's to delete.
    virtual void DispatchSessionEvent(CWnd* commandWindow, WPARAM code, LPARAM object);
    virtual void DispatchSocketsEvent(WPARAM code, LPARAM object);
    virtual void OnMailResult(WPARAM code, LPARAM value);
    virtual void OnSocketsEvent(WPARAM code, LPARAM listener);

    // Users.
    virtual BCOwner* FindOwnerByUin(uint32_t uin);
    // Finds or makes the transient user of the record (UIN first, then the
    // address fields) and adds a reference.
    virtual BCContact* AcquireTransientUser(const BCPeerAddress* record);
    virtual BCContact* FindTransientUser(uint32_t uin);
    // Drops a reference; 1 when the user was removed.
    virtual int ReleaseTransientUser(const uint32_t* uin);
    virtual void InviteUserToChat(int chatPort, uint32_t uin);

    // Per-user commands.
    virtual void OpenSendMessageWindow(BCContact* user);
    virtual void OpenUrlSendDialog(BCContact* user);
    virtual void OpenSendFilesDialog(BCContact* user);
    virtual void OpenChatSendDialog(BCContact* user);
    virtual void OpenUserInfo(BCContact* user);
    // The mail program for the user's e-mail address, with the owner's
    // mail-program settings unless he chose the system's default.
    virtual void OpenUserMail(BCContact* user);
    // The user's home page in the browser.
    virtual void OpenUserHomePage(BCContact* user);
    virtual void StartMessageToUser(BCContact* user);
    // External application number commandId - 33078 for the user.
    virtual void OpenSendDialogByCommand(BCContact* user, UINT commandId);

    // The web browser; greater than 0 on success.
    virtual int OpenUrl(const char* address);
};

BCCoreHandlers& CoreHandlers();
// Null puts the base back.
void SetCoreHandlers(BCCoreHandlers* handlers);
