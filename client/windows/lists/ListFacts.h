// What the contact lists ask of the core: whether last known statuses are
// shown, the blink phase, the users' event windows and record saving, the
// and the list filter of drops. The core installs its
// answers when it starts; tests install their own.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;

class BCListFacts {
public:
    virtual ~BCListFacts() = default;

    // While the client reconnects after a sign-in: headings read "Last %s".
    virtual bool ShowsLastStatus();
    virtual int BlinkPhase();
    virtual bool IsEventWindowOpen(BCContact* user);
    virtual bool IsOwnerDnd();
    // The owner accepts messages only from users on his contact list.
    virtual bool AcceptsOnlyListed();
    virtual void OpenUserEventWindow(BCContact* user);
    virtual void SaveUserRecord(BCContact* user);
    // Mode 4 passes states 0, 1 and 2; other modes state 0 only.
    virtual bool MatchesListFilter(int32_t state, int mode);
};

BCListFacts& ListFacts();
// Null puts the base back.
void SetListFacts(BCListFacts* facts);
