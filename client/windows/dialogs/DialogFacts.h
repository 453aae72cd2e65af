// What the small dialogs hand on to the core when they close modeless, and
// what they ask of it. The core installs its answers when it starts; tests
// install their own.
#pragma once
#include <cstdint>

class BCContact;

class BCDialogFacts {
public:
    virtual ~BCDialogFacts() = default;

    // The reason dialog's answer; the reason only with code 21.
    virtual void AuthorizeUserFromDialog(BCContact* user, int code, const char* reason);
    // The confirm-delete dialog's answer.
    virtual void ReleaseUserAfterDialog(BCContact* user, int windowKind, int confirmed);
    virtual bool IsReconnectScheduled();
    // Greater than 0 when the browser opened the address.
    virtual int OpenUrl(const char* address);
    // Whether addresses can be opened at all (the home-page buttons).
    virtual bool HasBrowserLink();
};

BCDialogFacts& DialogFacts();
void SetDialogFacts(BCDialogFacts* facts);
