// The wrappers of requests sent directly to a peer through the sockets
// thread: each builds its order from the user's record, registers the
// asking window under (the UIN, or 1 for a transient user; the sequence)
// and returns the sequence. Answers, holds and cancels register nothing.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCExternalApp;
class BCPeerAddress;
class BCPtrArray;
class BCSocketsProxy;
class CWnd;

// The sockets proxy with the owner's UIN, addresses, port, type, status
// and nickname as every body it builds carries them; null while no
// sockets thread runs.
BCSocketsProxy* OwnerSocketsProxy();
// The address block of a direct send, from the user's record.
BCPeerAddress PeerAddressOf(const BCContact& user);
// The pending-list key of a direct request to the user: 1 for a transient
// user, else the UIN.
int32_t PeerRequestKey(const BCContact* user);

// Requests; each returns the sockets proxy's 16-bit sequence (negative),
// 0 when no sockets thread runs. A message-type request registers key 1.
int SendPeerEvent(BCContact* user, uint16_t type, const char* text, uint32_t flags, CWnd* window);
int SendPeerFileRequest(BCContact* user, const char* text, const char* files, uint32_t size, uint32_t flags,
                        CWnd* window);
// Parameters: BCExternalParam, sent only for an application of type 6.
int SendPeerExternalRequest(BCContact* user, const char* text, const BCExternalApp& application,
                            const BCPtrArray* parameters, const char* serverText, int32_t serverFlag,
                            uint32_t windowKind, uint32_t flags, CWnd* window, uint16_t type = 10);
// The contacts (BCContact*) travel as UIN and display name.
int SendPeerContacts(BCContact* user, const BCContact* const* list, int count, uint32_t port, const char* text,
                     uint32_t flags, CWnd* window);
// The port in host order; the body carries it and its network form.
int SendPeerChatRequest(BCContact* user, const char* text, uint32_t port, const char* chatName, uint32_t flags,
                        CWnd* window);

// Bytes of the contacts block for the list: 2, then 7 and the display name
// for each contact.
uint32_t PeerContactsBlockSize(const BCContact* const* list, int count);
// What a receiver takes of a contacts block at most.
constexpr uint32_t PEER_CONTACTS_BLOCK_LIMIT = 512;

// Answers to a peer's request, under the request's sequence.
int SendPeerReply(uint32_t uin, uint16_t type, const char* text, uint32_t status, int16_t sequence);
int SendPeerTypedAnswer(uint32_t uin, const char* text, uint32_t status, int16_t sequence);
// The port in host order; its network form follows it in the body.
int SendPeerFileAnswer(uint32_t uin, const char* text, uint32_t status, int16_t sequence, uint32_t port);
int SendPeerChatAnswer(uint32_t uin, const char* text, const char* chatName, uint32_t status, int16_t sequence,
                       uint32_t port);
int SendPeerExternalAnswer(uint32_t uin, const char* text, const char* secondText, uint32_t status, int16_t sequence,
                           const char* serverText, uint32_t windowKind, uint16_t type = 10);
// A hold or status notice (peer command 2060) for a request being decided.
int SendPeerSimpleEvent(uint32_t uin, uint16_t type, const char* text, uint32_t value, int16_t sequence);

// Withdraws a sent request: chat, file and external requests have their
// own cancel orders, every other kind drops the queued order; a queued
// message or URL of the user with that sequence is deleted.
void CancelPeerRequest(BCContact* user, int16_t sequence, uint16_t type);
