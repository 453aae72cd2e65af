// The base answers of the drop targets' questions.
#include "DropFacts.h"

namespace {
// Answers the drop targets through one replaceable object, whose base version does nothing and
// reports no participant.
BCDropFacts g_baseFacts;
BCDropFacts* g_facts = &g_baseFacts;
} // namespace

void BCDropFacts::OpenUrlSendDialog(BCContact*, const char*) {}
void BCDropFacts::DropFilesOnUser(BCContact*, const std::vector<std::string>&) {}
bool BCDropFacts::HasChatParticipant(void*, uint32_t) { return false; }
int BCDropFacts::ChatPort(void*) { return 0; }

BCDropFacts& DropFacts() { return *g_facts; }
// Only the pointer is kept, so the object must outlive its use.
void SetDropFacts(BCDropFacts* facts) { g_facts = facts ? facts : &g_baseFacts; }
