// User events that reach the owner through the server or straight from a
// peer: the owner's acceptance rules, the answers the rules give by
// themselves, the event's sound and its place among the unread events;
// and the peers' answers to the owner's own requests.
#pragma once
#include <cstdint>

class BCContact;
class BCEvent;
class BCProtocolPacket;

// Answer status codes to a peer.
constexpr uint32_t ANSWER_ACCEPT = 0;
constexpr uint32_t ANSWER_DECLINE = 1;
constexpr uint32_t ANSWER_AWAY = 4;
constexpr uint32_t ANSWER_DND_URGENT = 9;
constexpr uint32_t ANSWER_DND = 10;
constexpr uint32_t ANSWER_BUSY_TEXT = 11;
constexpr uint32_t ANSWER_INBOX = 12;

void ReceiveUserEvent(BCProtocolPacket& packet, bool fromPeer);
// The sender's record (made as a temporary contact when accepted and not
// listed); accepted tells whether the rules let the event in.
BCContact* PrepareIncomingEventSender(BCEvent* event, const char* sound, bool* accepted);
void QueueIncomingEvent(BCContact* contact, BCEvent* event);

void ReceiveMessage(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveUrl(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveChatRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveFileRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveExternalRequest(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveContacts(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveBroadcast(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);
void ReceiveRequestAnswer(BCProtocolPacket& packet, BCEvent* event, bool fromPeer);

void QueueDeclinedEvent(BCContact* contact, BCEvent* event);
void AutoDeclineFileRequest(BCContact* contact, BCEvent* event, bool busy);
void AutoDeclineChatRequest(BCContact* contact, BCEvent* event, bool busy);
void AutoDeclineExternalRequest(BCContact* contact, BCEvent* event, bool busy);
void AutoAcceptChatRequest(BCContact* contact, BCEvent* event);
void AutoAcceptFileRequest(BCContact* contact, BCEvent* event);
void DeclineAndStore(BCContact* contact, BCEvent* event);
void StoreUrlEvent(BCContact* contact, BCEvent* event);
void SaveUrlToBookmarks(BCContact* contact, BCEvent* event);
void SendAutoReply(BCContact* contact, BCEvent* event, uint32_t flags);

// Peer answers to the owner's requests.
void OnPeerEvent(BCProtocolPacket& packet);
void OnPeerReply(BCProtocolPacket& packet);
void OnPeerRequestAnswer(BCProtocolPacket& packet);
void OnPeerEventAck(BCProtocolPacket& packet, int code);

// The owner's away and busy state as the rules read it.
bool IsOwnerAway();
bool IsOwnerBusy();
// Sound seam: tests record the names.
void SetEventSoundPlayer(void (*player)(const char* name));
void PlayIncomingSound(const char* name);
