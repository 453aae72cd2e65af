// Closing a user's window through its entry.
#include "UserWindows.h"
#include "BCOwner.h"

// Finds the window list of a user record and removes a window's entry from it; a missing record
// gives null or false.
BCWindowList* GetUserWindowList(BCContact* user) { return user ? &user->m_windows : nullptr; }

BCPreferences* GetOwnerPreferences(BCOwner* owner) { return owner ? &owner->m_preferences : nullptr; }

bool UnregisterUserWindow(BCContact* user, CWnd* window)
{
    BCWindowList* list = GetUserWindowList(user);
    if (!list)
        return false;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->EntryAt(i)->m_window == window) {
            // The list has just changed, so the loop must not go on.
            list->CloseWindowEntry(window);
            return true;
        }
    return false;
}
