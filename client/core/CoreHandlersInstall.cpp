// The core's handlers of what the command window hands on: the
// dispatchers, the transient users and the per-user openers.
#include "BCOwner.h"
#include "CoreHandlers.h"
#include "CoreState.h"
#include "Contacts.h"
#include "Dispatch.h"
#include "Openers.h"
#include "PeriodicWork.h"

namespace {

// Turns the virtual calls made by the windows into calls of the core's free functions, mostly by
// passing the arguments straight on. ClientCoreHandlers() holds the single instance and
// InstallClientCoreHandlers() puts it in force, after which CoreHandlers() leads here. The set has
// no state of its own; the owner lookup reads the global owner list.
class BCClientCoreHandlers : public BCCoreHandlers {
public:
    // The leading :: matters in these forwarders: without it the name would find the member first,
    // and one with the same parameters, such as DispatchSocketsEvent, would call itself without
    // end.
    void DispatchSessionEvent(CWnd*, WPARAM code, LPARAM object) override { ::DispatchSessionEvent(code, object); }
    void DispatchSocketsEvent(WPARAM code, LPARAM object) override { ::DispatchSocketsEvent(code, object); }
    void OnMailResult(WPARAM, LPARAM value) override { ::OnMailResult(reinterpret_cast<BCProtocolPacket*>(value)); }
    void OnSocketsEvent(WPARAM code, LPARAM value) override { ::OnSocketsEvent(code, value); }
    BCOwner* FindOwnerByUin(uint32_t uin) override
    {
        // Only listed owners are searched, so a new g_owner that is not in g_owners yet gives
        // null.
        for (int i = 0; i < g_owners.GetCount(); ++i)
            if (static_cast<BCOwner*>(g_owners[i])->GetUin() == uin)
                return static_cast<BCOwner*>(g_owners[i]);
        return nullptr;
    }
    BCContact* AcquireTransientUser(const BCPeerAddress* record) override { return ::AcquireTransientUser(record); }
    BCContact* FindTransientUser(uint32_t uin) override { return ::FindTransientUser(uin); }
    // A null pointer answers 0 before it is read.
    int ReleaseTransientUser(const uint32_t* uin) override { return uin && ::ReleaseTransientUser(*uin) ? 1 : 0; }
    void InviteUserToChat(int chatPort, uint32_t uin) override { OpenChatInviteDialog(chatPort, uin); }
    void OpenSendMessageWindow(BCContact* user) override { ::OpenSendMessageWindow(user, nullptr); }
    void OpenUrlSendDialog(BCContact* user) override { OpenSendUrlDialog(user, nullptr); }
    void OpenSendFilesDialog(BCContact* user) override { ::OpenSendFilesDialog(user, nullptr); }
    void OpenChatSendDialog(BCContact* user) override { OpenSendChatDialog(user); }
    void OpenUserInfo(BCContact* user) override { ::OpenUserInfo(user, 0); }
    void StartMessageToUser(BCContact* user) override { StartAddUserFlow(user, nullptr); }
    void OpenSendDialogByCommand(BCContact* user, UINT commandId) override
    {
        ::OpenSendDialogByCommand(user, commandId);
    }
    int OpenUrl(const char* address) override { return OpenUrlInBrowser(address); }
};

} // namespace

// The sign-in keeps the owner lookups; it derives from this set or calls it.
BCCoreHandlers& ClientCoreHandlers()
{
    // Built on the first call and kept until exit, so the pointer stored by SetCoreHandlers()
    // stays valid.
    static BCClientCoreHandlers handlers;
    return handlers;
}

void InstallClientCoreHandlers() { SetCoreHandlers(&ClientCoreHandlers()); }
