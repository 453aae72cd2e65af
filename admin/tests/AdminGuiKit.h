// Helpers of Kestrim's window tests: the program state emptied between
// tests, and dialogs of this thread found by a control they hold.
#pragma once
#include "AdminState.h"
#include "GuiDriver.h"
#include <gtest/gtest.h>
#include <functional>

inline void ResetAdminState()
{
    BCAdminSettings& a = Admin().adminSettings;
    for (char** field : {&a.smtpServer, &a.adminEmail, &a.password, &a.passwordHint, &a.emailNotice,
                         &a.emailNoticeSubject, &a.disableMessage})
        SetSettingText(field, nullptr);
    BCServerSettings& s = Admin().serverSettings;
    DeleteIpRules(s.ipRules);
    s.departments.Clear();
    s.ipGrant = true;
    for (char** field : {&s.redirectHost, &s.logFileName, &s.logDirectory, &s.connectString})
        SetSettingText(field, nullptr);
    s.enableLogging = s.autoOpenLog = s.logToFile = s.redirect = false;
    s.openLogPeriod = s.openLogSize = s.logType = 0;
}

// A visible top-level window of this thread that holds a control with that id.
inline HWND FindDialogWith(int controlId)
{
    struct Search {
        int id;
        HWND found;
    } search{controlId, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (IsWindowVisible(w) && GetDlgItem(w, s->id)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

// Runs the step on the dialog that holds the control once it is there
// (a modal dialog opened by a click appears only inside its own loop).
inline void WhenDialogShows(int controlId, std::function<void(HWND)> step, int tries = 200)
{
    guidriver::RunLater([=] {
        if (HWND dialog = FindDialogWith(controlId))
            step(dialog);
        else if (tries > 0)
            WhenDialogShows(controlId, step, tries - 1);
        else
            ADD_FAILURE() << "no dialog with control " << controlId;
    });
}
