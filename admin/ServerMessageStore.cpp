// Loading, adding to and deleting from the server-message history store.
#include "ServerMessageStore.h"
#include "AdminPaths.h"
#include <string>

namespace {
// The store's key number and the key of each record are separate settings that happen to be equal:
// Setup takes this one, StoreObject takes kRecordKey.
constexpr uint32_t kKeyNumber = 10;
constexpr int32_t kRecordKey = 10;
constexpr int kThreshold = 10;
} // namespace

BCRecordDatabase& ServerMessageStore()
{
    static BCRecordDatabase store;
    return store;
}

void LoadServerMessageStore(const char* serverDirectory)
{
    BCRecordDatabase& store = ServerMessageStore();
    // The store is a single static object, so a repeated load must close the previous file before
    // setting up again.
    store.Close();
    store.Setup(ServerFilesValue("ServerMsgFile", serverDirectory, "ServerMsg").c_str(), kKeyNumber, 0, kThreshold);
    store.Open();
}

std::vector<BCServerMessage*> ReadStoredServerMessages()
{
    std::vector<BCServerMessage*> messages;
    BCRecordDatabase& store = ServerMessageStore();
    // Before LoadServerMessageStore has run, the history simply reads as empty; the same IsSetUp
    // check guards storing and forgetting.
    if (!store.IsSetUp() || store.GetIndex().GetCount() == 0 || !store.BeginRead())
        return messages;
    for (BCIndexEntry* e = store.GetIndex().GetFirst(); e; e = e->Next()) {
        if (e->key == RECORD_KEY_FREE || e->key == RECORD_KEY_END)
            continue;
        auto* message = new BCServerMessage();
        if (!store.ReadObject(e, message)) {
            delete message;
            // Leaves the loop instead of returning, so that EndRead still runs and the messages
            // read so far are handed back. The unreadable record stays in the store.
            break;
        }
        messages.push_back(message);
    }
    store.EndRead();
    return messages;
}

bool StoreServerMessage(BCServerMessage* message)
{
    return ServerMessageStore().IsSetUp() && ServerMessageStore().StoreObject(1, kRecordKey, message) != nullptr;
}

void ForgetServerMessage(BCServerMessage* message)
{
    if (ServerMessageStore().IsSetUp())
        ServerMessageStore().DeleteObject(message, RECORD_KEY_FREE, 1);
}
