// The base answers of the lists' questions.
#include "ListFacts.h"

namespace {
BCListFacts g_baseFacts;
// Points to the base from the start, so ListFacts() can be called before SetListFacts. An
// installed object is not owned here and must stay alive until it is replaced.
BCListFacts* g_facts = &g_baseFacts;
} // namespace

bool BCListFacts::ShowsLastStatus() { return false; }
// Phase 1 is the one in which GetContactIcons shows a new event's icon.
int BCListFacts::BlinkPhase() { return 1; }
bool BCListFacts::IsEventWindowOpen(BCContact*) { return false; }
bool BCListFacts::IsOwnerDnd() { return false; }
bool BCListFacts::AcceptsOnlyListed() { return false; }
void BCListFacts::OpenUserEventWindow(BCContact*) {}
void BCListFacts::SaveUserRecord(BCContact*) {}

bool BCListFacts::MatchesListFilter(int32_t state, int mode)
{
    return mode == 4 ? state >= 0 && state <= 2 : state == 0;
}

BCListFacts& ListFacts() { return *g_facts; }
void SetListFacts(BCListFacts* facts) { g_facts = facts ? facts : &g_baseFacts; }
