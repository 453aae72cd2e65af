// The client commands: which intake each takes and which handler serves it,
// the sign-in with the password check and log-off, the small answers that
// several handlers share, and the routing of database replies to clients.
#pragma once
#include "BCBroadcastQueue.h"
#include "BCDatabasePool.h"
#include "BCExternalList.h"
#include "BCForwardPacing.h"
#include "BCServerCore.h"
#include "ProtocolState.h"
#include "ServerParts.h"
#include <map>

struct BCUserNode;

// The prologue of requests from signed-in users: signed in from this
// address, acknowledged, handled once per sequence number.
constexpr uint32_t BC_INTAKE_PROLOGUE = BC_INTAKE_SIGNED_IN | BC_INTAKE_ACK | BC_INTAKE_UNIQUE;

// Timing that the sign-in reply gives the client (seconds), and the
// client's oldest accepted protocol version.
constexpr uint16_t BC_PENDING_EXPIRY = 250;
constexpr uint16_t BC_KEEPALIVE_ACK_TIMEOUT = 5;
constexpr uint16_t BC_CLIENT_RESEND_TIMEOUT = 10;
constexpr uint16_t BC_CLIENT_RETRIES = 5;
constexpr uint32_t BC_SIGN_IN_GRACE = 100;
constexpr uint32_t BC_KEEPALIVE_GRACE = 20;
constexpr uint16_t BC_OLDEST_PROTOCOL = 121;
// Department entries that one packet of the department list carries.
constexpr uint32_t BC_DEPARTMENT_BYTES = 470;

struct BCRegistrationInfo;

class BCCommandDispatcher;

// One client command's round trip: its intake and handler, the executor of
// the request the handler posts to the database, what the main thread does
// with the executor's reply, and the intake and handler again for a client
// that gives UIN 0 when they differ.
struct BCCommandRow {
    using Handler = void (BCCommandDispatcher::*)(BCOnlineUser* user, BCServerPacket* packet);
    // The user that took the reply, or null (the caller then frees it).
    using ReplyHandler = BCOnlineUser* (BCCommandDispatcher::*)(BCServerPacket* reply, BCOnlineUser* user);
    uint16_t code;
    uint32_t intake;
    Handler handler = nullptr; // null: acknowledged (as the intake says) and freed
    BCDbExecution db;
    ReplyHandler reply = nullptr; // null: to the user as it is
    uint32_t intakeUin0 = 0;
    Handler handlerUin0 = nullptr;

    bool UsesUin0(uint32_t uin) const { return uin == 0 && (intakeUin0 != 0 || handlerUin0 != nullptr); }
};

class BCCommandDispatcher : public BCProtocolPart, public BCDbReplyRouter, public BCMessagingPart {
public:
    using Handler = BCCommandRow::Handler;

    BCCommandDispatcher() = default;
    ~BCCommandDispatcher() override = default;
    BCCommandDispatcher(const BCCommandDispatcher&) = delete;
    BCCommandDispatcher& operator=(const BCCommandDispatcher&) = delete;

    // The core whose traffic this serves and the pool requests go to.
    void Attach(BCServerCore* core, BCDatabasePool* pool);
    BCServerCore* GetCore() const { return m_core; }

    BCCommandLookup LookUpCommand(uint16_t command, uint32_t uin) override;
    void HandleRequest(BCServerCore& core, const BCCommandLookup& command, BCOnlineUser* user,
                       BCServerPacket* packet) override;
    void CheckKeepAlives(BCServerCore& core) override;
    // One queued broadcast's portion, and the multi-part forwards whose
    // time has come.
    void SendBroadcastQueue(BCServerCore& core) override;
    // A 260 or a chain of 870 parts carrying 260 leaves the user's queues
    // for the database; anything else stays to go with the session.
    void StoreUndeliveredMessage(BCServerCore& core, BCOnlineUser* user, BCServerPacket* entry) override;
    size_t SaveKeptMessages() override;
    void StoreHeldMessages(BCServerCore& core, BCOnlineUser* user) override;
    // The user's contact nodes go (RemoveWatcher each); then, once it was
    // on line, 120 to every watcher (SendOfflineNotice each).
    void ReleaseContacts(BCServerCore& core, BCOnlineUser* user) override;
    void AnnounceOffline(BCServerCore& core, BCOnlineUser* user) override;

    // Messages and broadcasts from the administration pipe and the web
    // gateway.
    int DeliverMessage(BCServerPacketBuffer& source, uint32_t from) override;
    int BroadcastPipeMessage(BCServerPacketBuffer& source, uint32_t from) override;
    void AnnounceServerMessage(uint32_t date, uint16_t type, uint32_t category) override;

    BCOnlineUser* RouteDbReply(BCServerPacket* reply, int single, BCOnlineUser* user) override;

    // Handlers.
    void HandleUserHello(BCOnlineUser* user, BCServerPacket* packet);
    void HandleCheckPassword(BCOnlineUser* user, BCServerPacket* packet);
    void HandleCheckPasswordLoggedIn(BCOnlineUser* user, BCServerPacket* packet);
    void CountPasswordVerdict(const BCServerPacket& reply, uint16_t refused);
    void HandleLogoff(BCOnlineUser* user, BCServerPacket* packet);
    void ForwardToDatabase(BCOnlineUser* user, BCServerPacket* packet);
    void ForwardServerMessage(BCOnlineUser* user, BCServerPacket* packet);
    void HandleContactList(BCOnlineUser* user, BCServerPacket* packet);
    void HandleAddContact(BCOnlineUser* user, BCServerPacket* packet);
    void HandleStatusChange(BCOnlineUser* user, BCServerPacket* packet);
    void HandleKeepAlive(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserRequest1700(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserRequest1710(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserRequest1720(BCOnlineUser* user, BCServerPacket* packet);

    // Presence notices to the watcher of a watchers node about user: 110
    // when the node's flags let it through, 120, 120 with the flags
    // cleared, and what a status change means to that watcher.
    void SendUserOnline(BCUserNode* node, BCOnlineUser* user);
    void SendUserOffline(BCUserNode* node, BCOnlineUser* user);
    void SendOfflineNotice(BCUserNode* node, BCOnlineUser* user);
    void SendStatusChange(BCUserNode* node, BCOnlineUser* user);
    // SendUserOnline for every watcher of the user, in list order.
    void AnnounceOnline(BCOnlineUser* user);
    // A contact node of a user going off line: its partner leaves the
    // contact's watchers list unless it carries a privacy flag.
    void RemoveWatcher(BCUserNode* contact);
    // Registration on the sender's address-table entry, and the lists.
    void HandleRegistrationInfo(BCOnlineUser* entry, BCServerPacket* packet);
    void HandleRegistrationSingle(BCOnlineUser* entry, BCServerPacket* packet);
    void HandleRegistration(BCOnlineUser* entry, BCServerPacket* first);
    void HandleDepartmentListRequest(BCOnlineUser* user, BCServerPacket* packet);
    void HandleExternalsRequest(BCOnlineUser* user, BCServerPacket* packet);

    // Messages, relays and broadcasts between users.
    void HandleSendMessage(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserRequest350(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserRequest360(BCOnlineUser* user, BCServerPacket* packet);
    void HandleMultiPartRequest(BCOnlineUser* user, BCServerPacket* packet);
    void HandleUserBroadcast(BCOnlineUser* user, BCServerPacket* packet);
    void DeliverMultiPartMessage(BCOnlineUser* user, BCServerPacket* chain);
    void PostMultiPartSearch(BCOnlineUser* user, BCServerPacket* chain);
    void PostMultiPartServerMessage(BCOnlineUser* user, BCServerPacket* chain);
    void QueueMultiPartBroadcast(BCOnlineUser* user, BCServerPacket* chain);
    // One broadcast to one on-line user; the number of packets sent.
    int SendBroadcastPart(BCOnlineUser* user, BCServerPacket* packet);
    // The on-line users of a department (0: everybody) but one UIN, which
    // may be 0.
    BCTargetList CollectTargets(uint32_t department, uint32_t except);
    int GetQueuedBroadcasts() const { return m_broadcast.queue.GetCount(); }
    bool HasHeldForwards() const { return m_delivery.pacing.HasHeld(); }

    // Shared answers.
    int SendAlreadyConnected(const BCServerPacket& packet);
    void SendBusy(BCOnlineUser* user, BCServerPacket* packet);
    int SendBusyUnknown(const BCServerPacket& packet);
    void SendLoginAccepted(BCOnlineUser* user, BCServerPacket* packet);
    void SendWrongPassword(BCOnlineUser* user, BCServerPacket* packet);
    void SendOldVersionNotice(BCOnlineUser* user, BCServerPacket* packet);
    void SendServerInfo(BCOnlineUser* entry, BCServerPacket* packet);
    // 130 sub-code 60 with the departments, in one packet or a chain.
    void SendDepartmentList(BCOnlineUser* user, BCServerPacket* packet);
    // The parts 1 to count - 1 of 890; null when one cannot be made.
    BCServerPacket* BuildRegistrationInfoParts(BCOnlineUser* entry, int count, uint16_t second,
                                               const BCRegistrationInfo& info);

    // The keep-alive deadline is now + seconds; the session goes to the end
    // of the keep-alive list.
    void MoveToKeepAliveTail(BCOnlineUser* user, uint32_t seconds);
    // 0 when the pool is missing or its queue is full (the caller keeps it).
    int PostRequest(BCServerPacket* packet);
    // The same for work the server does on its own, not refused for its asker.
    int PostServerRequest(BCServerPacket* packet);

    // The externals list's last entry, which the sign-in reply names.
    void SetExternalsVersion(uint16_t version) { m_lists.externalsVersion = version; }
    // Loads the externals list and takes its version; the records loaded.
    int LoadExternals(const char* path);
    const BCExternalList& GetExternals() const { return m_lists.externals; }
    // Sign-ins from the address of a live session, waiting for their check.
    int GetPendingHelloCount() const { return int(m_signIn.pendingHellos.size()); }

    static const BCCommandRow* FindCommand(uint16_t code);
    // The database executor of a request command (what the pool's threads
    // run); null when the request comes back unchanged.
    static const BCDbExecution* FindExecutor(uint16_t code);

    // Reply handlers of the command table.
    BCOnlineUser* ReplyLoginVerdict(BCServerPacket* reply, BCOnlineUser* user);
    BCOnlineUser* ReplyPasswordCheck(BCServerPacket* reply, BCOnlineUser* user);
    BCOnlineUser* ReplyAccountChange(BCServerPacket* reply, BCOnlineUser* user);
    BCOnlineUser* ReplyServerMessageStored(BCServerPacket* reply, BCOnlineUser* user);

private:
    BCOnlineUser* HandleLoginVerdict(BCServerPacket* reply);
    void DropPendingHello(uint32_t uin);
    BCOnlineUser* RouteChain(BCServerPacket* first);
    // A single reply to the signed-in user of its UIN (or the given one)
    // with the user's next sequence.
    BCOnlineUser* SendReplyToUser(BCServerPacket* reply, BCOnlineUser* user);
    BCOnlineUser* FindListedUser(uint32_t uin);
    // The watched user's watchers node for watcher, and when the watcher
    // is signed in its contact node for the watched user, as partners.
    BCUserNode* PairWatcher(BCOnlineUser* watcher, BCOnlineUser* watched);
    void SendPresence(BCOnlineUser* to, uint16_t command, BCOnlineUser* about);
    void HandlePrivacyList(BCOnlineUser* user, BCServerPacket* packet, uint32_t flag);
    // The department list as command (50 or 130), with the sub-code first
    // when it is not negative.
    void SendDepartments(BCOnlineUser* to, BCServerPacket* packet, uint16_t command, int subCode);
    // 1 when registrations are accepted and the request is whole and was
    // appended to the request file.
    int TakeRegistration(const BCServerPacket* first);
    // A message chain to a signed-in recipient as 870 parts, or to the
    // database for one who is not.
    void ForwardMultiPart(uint32_t sender, BCOnlineUser* recipient, BCServerPacket* chain);
    void StoreMultiPart(uint32_t sender, BCServerPacket* chain);
    // Posts a store, or keeps it (behind any kept before) for a later turn
    // when the database queue is full.
    void KeepStore(BCServerPacket* chain);
    void RetryUnsavedStores();
    // A client's message for a user off line goes to the database; its
    // acknowledgement waits for the rows (OnMessageStored).
    void StoreFromSender(BCOnlineUser* user, BCServerPacket* request);
    // The database stored the sender's message, or could not: the sender
    // gets the acknowledgement, and busy when it was not stored. The user
    // that took the reply, or null (the caller frees it).
    BCOnlineUser* OnMessageStored(BCServerPacket* reply, bool stored);
    // The database could not execute a request: its asker hears busy.
    BCOnlineUser* OnDatabaseUnavailable(BCServerPacket* reply);
    // Strips the parts to the request that was split, from the signed-in
    // user, and posts it; a refusal answers 30.
    void PostStripped(BCOnlineUser* user, BCServerPacket* chain, uint16_t command);
    // Held multi-part forwards whose time has come go out (or are stored).
    void ReleaseHeldForwards(bool periodic);

    BCServerCore* m_core = nullptr;
    BCDatabasePool* m_pool = nullptr;
    BCSignInState m_signIn;
    BCDeliveryState m_delivery;
    BCBroadcastState m_broadcast;
    BCListState m_lists;
};
