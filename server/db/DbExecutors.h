// The database executors, one per request command: each reads its request
// from the packet, runs its statements on the context's connection and
// leaves the reply in the packet (and the packets chained behind it).
#pragma once
#include "BCDbContext.h"
#include "DbRequestCodes.h"
#include "SearchQuery.h"

// Stored-message batches end after this many messages.
constexpr int BC_MESSAGE_BATCH = 5;

namespace BCDbExecutors {

// Accounts: the sign-in, the password check, the password change and the
// deletion of one's own account (each finishes once its digest is in).
void CheckHello(BCDbContext& db, BCServerPacket* packet);
void CheckPass(BCDbContext& db, BCServerPacket* packet);
void UpdatePassword(BCDbContext& db, BCServerPacket* packet);
void DeleteUser(BCDbContext& db, BCServerPacket* packet);

// One's own details, and the details of a UIN.
void UpdateUserInfo(BCDbContext& db, BCServerPacket* packet);
void UpdateAuthorize(BCDbContext& db, BCServerPacket* packet);
void UpdateUserBusiness(BCDbContext& db, BCServerPacket* packet);
void UpdateUserHome(BCDbContext& db, BCServerPacket* packet);
void UpdateHomeWeb(BCDbContext& db, BCServerPacket* packet);
void UpdateUserNotes(BCDbContext& db, BCServerPacket* packet);
void UpdateBusinessWeb(BCDbContext& db, BCServerPacket* packet);
void GetInfo(BCDbContext& db, BCServerPacket* packet);
void GetNotes(BCDbContext& db, BCServerPacket* packet);
void GetFullInfo(BCDbContext& db, BCServerPacket* packet);

// Stored messages and server messages.
void StoreMessage(BCDbContext& db, BCServerPacket* packet);
void StoreServerMessage(BCDbContext& db, BCServerPacket* packet);
void GetStoredMessages(BCDbContext& db, BCServerPacket* packet);
void ConfirmStoredMessages(BCDbContext& db, BCServerPacket* packet);
void GetServerMessages(BCDbContext& db, BCServerPacket* packet);

// The web gateway's roster, and the user search.
void GetRoster(BCDbContext& db, BCServerPacket* packet);
void Search(BCDbContext& db, BCServerPacket* packet);

} // namespace BCDbExecutors
