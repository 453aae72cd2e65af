// The pieces of the server that plug into the main thread: the command
// handlers and presence, the database pool, the web gateway and the
// administration pipe. The main thread calls them at their places in its
// start-up, loop, periodic pass and stop.
#pragma once
#include <windows.h>
#include <cstdint>

class BCOnlineUser;
class BCServerCore;
class BCServerPacket;
class BCServerPacketBuffer;
class BCServerThread;

// How the core takes a request in before its handler sees it.
enum : uint32_t {
    // The header's UIN must be signed in from the sender's address;
    // otherwise 240 answers and the packet goes.
    BC_INTAKE_SIGNED_IN = 0x01,
    // The sender's address-table entry (made when missing) is the user.
    BC_INTAKE_ADDRESS = 0x02,
    // Acknowledge (10) first.
    BC_INTAKE_ACK = 0x04,
    // A sequence number the session has seen lately is dropped (after the
    // acknowledgement, so the client stops resending).
    BC_INTAKE_UNIQUE = 0x08,
    // Collect 1490 parts in the user's session; the handler gets the whole
    // request, its parts chained in index order.
    BC_INTAKE_PARTS = 0x10,
    // The handler acknowledges instead (a message for a user off line once
    // its rows are stored); a part that leaves the request unfinished is
    // acknowledged at once, and a repeat unless its store is still pending.
    BC_INTAKE_LATE_ACK = 0x20,
};

// A row of the protocol part's command table; the core only hands it on.
struct BCCommandRow;

// One datagram's command looked up once: the core applies the intake and
// gives the row back with the request.
struct BCCommandLookup {
    uint32_t intake = BC_INTAKE_ACK;
    const BCCommandRow* row = nullptr; // null: an unknown command
};

// The command dispatcher with sign-in, presence, message delivery and
// broadcasts.
class BCProtocolPart {
public:
    virtual ~BCProtocolPart() = default;
    // The row and intake flags of one command from a client giving uin;
    // acknowledgements (10) never come here.
    virtual BCCommandLookup LookUpCommand(uint16_t command, uint32_t uin) = 0;
    // A request that passed the intake of its row; user is the signed-in or
    // address-table entry (null when the intake names neither). Owns the
    // packet (or chain).
    virtual void HandleRequest(BCServerCore& core, const BCCommandLookup& command, BCOnlineUser* user,
                               BCServerPacket* packet) = 0;
    // The periodic pass: keep-alive expiry first, broadcasts after resends.
    virtual void CheckKeepAlives(BCServerCore& core) = 0;
    virtual void SendBroadcastQueue(BCServerCore& core) = 0;
    // A user goes off line: each entry still queued for it (it may take the
    // entry out of the queues), then its contact list, then its watchers
    // once it was on line.
    virtual void StoreUndeliveredMessage(BCServerCore& core, BCOnlineUser* user, BCServerPacket* entry) = 0;
    // Then whatever the part itself still holds back for the user.
    virtual void StoreHeldMessages(BCServerCore& core, BCOnlineUser* user) {}
    // Posts again the stores the database queue had no room for; answers
    // how many still wait.
    virtual size_t SaveKeptMessages() { return 0; }
    virtual void ReleaseContacts(BCServerCore& core, BCOnlineUser* user) = 0;
    virtual void AnnounceOffline(BCServerCore& core, BCOnlineUser* user) = 0;
};

// The four database threads.
class BCDatabasePoolPart {
public:
    virtual ~BCDatabasePoolPart() = default;
    // Each thread connected with its statements prepared.
    virtual int Create() = 0;
    virtual int Start() = 0;
    // Stop orders to every thread, each waited for.
    virtual void Stop() = 0;
    // 1034 and 1037 from a database thread.
    virtual void HandleReply(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Nonzero when queued (the pool then owns the packet). The reply comes
    // back with 1034, or for a page request with 1056 and 1059.
    // A client's request counts against its asker's share of the queue.
    virtual int PostRequest(BCServerPacket* request) { return 0; }
    // The server's own work (messages it stores on someone's behalf).
    virtual int PostServerRequest(BCServerPacket* request) { return PostRequest(request); }
    virtual int PostPageRequest(BCServerPacket* request) { return 0; }
    // Requests posted and not yet taken by a thread.
    virtual int GetQueuedCount() { return 0; }
};

class BCWebGatewayPart {
public:
    virtual ~BCWebGatewayPart() = default;
    // Starts (or leaves stopped) the gateway as "Enable Httpd" says.
    virtual int ApplyHttpdSetting() = 0;
    // 1056 with 1060 or 1059.
    virtual void WritePageFile(WPARAM wParam, LPARAM lParam) = 0;
    // The orderly stop: the gateway ends before the sockets library goes.
    virtual void Stop() {}
};

class BCPipePart {
public:
    virtual ~BCPipePart() = default;
    // Creates the pipe and puts its event into the thread's wait set.
    virtual int Create(BCServerThread& thread) = 0;
    virtual int Connect() = 0;
    virtual HANDLE GetEvent() = 0;
    virtual void Service() = 0;
    virtual void Close() = 0;
    // A timer of the pipe's own in the wait set, for a request that waits
    // without holding up the thread; null when there is none.
    virtual HANDLE GetPauseTimer() { return nullptr; }
    virtual void OnPauseTimer() {}
};

// Message delivery and broadcasts as the administration pipe and the web
// gateway ask for them, on the main thread. Each reads its request at the
// source's read position.
class BCMessagingPart {
public:
    virtual ~BCMessagingPart() = default;
    // Recipient UIN (32-bit), type (16-bit), length (16-bit), text: sent at
    // once to a signed-in recipient, otherwise stored. 0 when nothing was done.
    virtual int DeliverMessage(BCServerPacketBuffer& source, uint32_t from) = 0;
    // Type (16-bit), category (32-bit, a department, 0 everybody), length
    // (16-bit), text: queued for the category's on-line users. The number of
    // targets; below 0 when it could not be queued.
    virtual int BroadcastPipeMessage(BCServerPacketBuffer& source, uint32_t from) = 0;
    // Every on-line user of the category fetches the server messages newer
    // than date - 1.
    virtual void AnnounceServerMessage(uint32_t date, uint16_t type, uint32_t category) = 0;
};

struct BCServerParts {
    BCProtocolPart* protocol = nullptr;
    // Makes the pool at its start-up step; the main thread deletes it.
    BCDatabasePoolPart* (*makeDatabasePool)(BCServerThread& thread) = nullptr;
    BCWebGatewayPart* web = nullptr;
    BCPipePart* pipe = nullptr;
    // Null until message delivery is there: the pipe and the web gateway
    // then refuse to send.
    BCMessagingPart* messaging = nullptr;
    // Loads the externals list from a file; its result is not used.
    int (*loadExternals)(const char* fileName) = nullptr;
    // Called once start-up has finished, just before the loop runs.
    void (*onRunning)() = nullptr;
};
