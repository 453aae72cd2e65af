// Chat sessions in the current owner's statistics.
#include "ChatStatistics.h"
#include "BCOwner.h"
#include "CoreState.h"

void CountChatStarted()
{
    if (g_owner)
        g_owner->m_preferences.CountChatSession();
}

void AddChatTime(int64_t start)
{
    if (g_owner && start)
        g_owner->m_preferences.AddSessionTime(time_t(start));
}
