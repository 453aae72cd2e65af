// Window kinds handed out for dialogs a user may have several of.
#include "BCContact.h"
#include "CoreState.h"
#include "PeriodicWork.h"

// Hands out the lowest number from FIRST_ALLOCATED_WINDOW_KIND up that g_windowKindIds does not
// hold, and keeps it there, stored as a pointer value, until FreeWindowKind removes it. A freed
// number is therefore given out again.
int32_t AllocateWindowKind()
{
    int32_t kind = FIRST_ALLOCATED_WINDOW_KIND;
    for (;;) {
        bool used = false;
        for (int i = 0; i < g_windowKindIds.GetCount() && !used; ++i)
            used = int32_t(intptr_t(g_windowKindIds[i])) == kind;
        if (!used)
            break;
        ++kind;
    }
    g_windowKindIds.Add(reinterpret_cast<void*>(intptr_t(kind)));
    return kind;
}

void FreeWindowKind(int32_t kind)
{
    for (int i = 0; i < g_windowKindIds.GetCount(); ++i)
        if (int32_t(intptr_t(g_windowKindIds[i])) == kind) {
            g_windowKindIds.RemoveAt(i);
            return;
        }
}

void CloseUserWindowKind(BCContact* user, int32_t kind)
{
    // The window's entry is closed before the number is freed, so a new dialog cannot get a number
    // still in use as a key. Without a user the number is freed all the same.
    if (user)
        user->m_windows.CloseByKey(kind);
    FreeWindowKind(kind);
}
