// The waiting random-group registration: one slot, sent once the owner is
// signed in, so that a registration asked for while off line is not lost.
#include "RandomUser.h"
#include "BCOwner.h"
#include "CoreState.h"
#include "Openers.h"
#include "Requests.h"
#include "SignIn.h"

namespace {
bool g_randomGroupWaiting = false;
int32_t g_randomGroup = 0;
} // namespace

void QueueRandomGroupRegistration(int32_t group)
{
    g_randomGroup = group;
    g_randomGroupWaiting = true;
}

bool IsRandomGroupWaiting() { return g_randomGroupWaiting; }

void ClearRandomGroupRegistration()
{
    g_randomGroupWaiting = false;
    g_randomGroup = 0;
}

uint16_t SendWaitingRandomGroup(CWnd* window)
{
    // Off line (a refused login, the connection lost) it waits for the next login.
    if (!g_randomGroupWaiting || !IsLoggedIn())
        return 0;
    uint16_t sequence = RequestSetRandomGroup(g_randomGroup, window);
    if (sequence != 0)
        ClearRandomGroupRegistration();
    return sequence;
}

void ActivateWindowOfKind2035()
{
    if (g_owner)
        g_owner->m_windows.ActivateByKey(KIND_RANDOM_USER);
}
