// The server-message store: the history of the Server Messages page, one
// record per message, kept across runs.
#pragma once
#include "BCRecordDatabase.h"
#include "BCServerMessage.h"
#include <vector>

// The program's one store.
BCRecordDatabase& ServerMessageStore();
// Sets the store up on "ServerMsgFile" of the service's "Files" key (else
// the server directory's Data\ServerMsg) and loads its index.
void LoadServerMessageStore(const char* serverDirectory);
// The stored messages in file order; the first record that cannot be read
// ends the loading. The caller owns the messages.
std::vector<BCServerMessage*> ReadStoredServerMessages();
// A new record of the message under key 10; false when it was not stored.
bool StoreServerMessage(BCServerMessage* message);
// The message's record, found under any key.
void ForgetServerMessage(BCServerMessage* message);
