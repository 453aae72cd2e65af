// What the menu builders ask of the core and the main window when a menu
// opens: the owners, the connection, the browser link, the floating windows,
// the pending events and the lists a user may be in. The core installs its
// answers when it starts; until then the base reads the records it is given
// and answers "none" for the rest, and tests install their own.
#pragma once
#include <cstdint>

class BCContact;
class BCOwner;

class BCMenuFacts {
public:
    virtual ~BCMenuFacts() = default;

    virtual BCOwner* CurrentOwner();
    virtual int OwnerCount();
    virtual BCOwner* OwnerAt(int index);
    virtual bool IsConnectedOrConnecting();
    virtual int ConnectionType();
    virtual bool IsBrowserLinkAvailable();
    // The user's floating window is open (the owner's for the owner).
    virtual bool HasFloatingWindow(const BCContact* user);
    virtual bool ShouldAnnounceFirstPendingEvent();
    virtual bool IsMainWindowVisible();
    virtual bool IsAlwaysOnTop();
    virtual bool IsSoundOn();
    virtual bool IsMessagePopupOn();
    virtual bool IsAutoHideOn();
    virtual bool HasBroadcastRight();
    // A contact of the list (or the owner himself).
    virtual bool IsContactOrOwner(uint32_t uin);
    // Known in any of the client's lists.
    virtual bool IsKnownUser(uint32_t uin);
    virtual bool IsOtherUser(uint32_t uin);
    virtual bool IsIgnored(uint32_t uin);
};

BCMenuFacts& MenuFacts();
// Null puts the base back.
void SetMenuFacts(BCMenuFacts* facts);
