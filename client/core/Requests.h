// Every request a window makes goes through one of these wrappers: it asks
// the session or sockets proxy, gets the request's 16-bit sequence and
// registers the asking window under it in g_pendingRequests. The reply
// functions find the window again by the sequence and post it the result;
// the sweep tells a window whose server request was never answered.
#pragma once
#include <windows.h>
#include <cstdint>
#include "PeerRequests.h"
#include <vector>

class BCContact;
class BCOwner;
class BCProtocolPacket;
struct BCSearchCriterion;
class CWnd;

// wParam of B_MSG_REQUEST_ABORTED.
enum BCAbortReason : WPARAM { ABORT_DISCONNECTED = 104, ABORT_CANCELLED = 105, ABORT_EXPIRED = 106 };

// Seconds a server request may wait; every accepted login sets it.
extern int32_t g_requestExpiry;

// Registers (window, key, sequence); nothing for a null window.
void RegisterPendingRequest(CWnd* window, int32_t key, uint16_t sequence);

// Session-proxy wrappers.
uint16_t RequestLogin(CWnd* window);
uint16_t RequestCheckPassword(uint32_t uin, const char* password, CWnd* window);
uint16_t RequestFetchUser(uint32_t uin, CWnd* window);
uint16_t RequestChangePassword(const char* password, CWnd* window);
uint16_t RequestConnectionTest(CWnd* window);
uint16_t RequestDeleteUser(uint32_t uin, const char* password, CWnd* window);
uint16_t RequestUpdateMainInfo(const char* nick, const char* firstName, const char* lastName, const char* email,
                               CWnd* window);
uint16_t RequestSetAuthorization(uint8_t mode, CWnd* window);
uint16_t RequestSetRandomGroup(int32_t group, CWnd* window);
uint16_t RequestFindRandomUser(int32_t group, CWnd* window);
uint16_t RequestUpdateHomePage(const char* text, CWnd* window);
uint16_t RequestUpdateNotes(const char* text, CWnd* window);
uint16_t RequestGetNotes(uint32_t uin, CWnd* window);
uint16_t RequestUpdateWorkPage(const char* text, CWnd* window);
uint16_t RequestRegistrationQuery(CWnd* window);
// The new owner's details and the reason, before any login.
uint16_t RequestRegistration(const BCOwner& owner, const char* reason, CWnd* window);
uint16_t RequestGetUserInfo(uint32_t uin, CWnd* window);
// The home or business fields of the record.
uint16_t RequestUpdateHomeInfo(const BCContact& details, CWnd* window);
uint16_t RequestUpdateWorkInfo(const BCContact& details, CWnd* window);
// Each user found comes as BC_MSG_ADDRESS_NODE_ADDED, the end as
// BC_MSG_SEARCH_REPLY.
uint16_t RequestSearch(const std::vector<const BCSearchCriterion*>& criteria, CWnd* window);
uint16_t RequestBroadcast(int kind, int32_t department, const char* subject, const char* text, const char* link,
                          const char* caption, CWnd* window);
void SendVisibilityIfOnline();
void RequestServerRelay(int32_t first, int32_t second, int32_t third);
void RequestExternals(int32_t number);

// Events to a user: through the server (1110, or 270 for modes other than
// 0 and 1) or directly to the peer; the request's sequence.
int SendUserEvent(BCContact* user, uint16_t type, const char* text, int mode, uint32_t flags, CWnd* window);
// The same with the owner's user fields and 0xFE in front of the text.
int SendTypedMessage(BCContact* user, uint16_t type, const char* text, int mode, CWnd* window);

// Reply functions.
bool NotifyWaitingWindow(uint16_t sequence, UINT message, WPARAM code);
// The same with a value of its own in lParam.
bool NotifyWaitingWindowWith(uint16_t sequence, UINT message, WPARAM code, LPARAM value);
// Posts a heap copy of the packet (the window deletes it).
void ForwardReplyPacket(const BCProtocolPacket& packet, UINT message, WPARAM code, bool drop);
void RejectWaitingRequest(const BCProtocolPacket& packet);
void FailRequest(BCProtocolPacket& packet, WPARAM code);
void OnRequestAcked(BCProtocolPacket& packet);
// Mode 2 for a server request, 0 for a peer request.
void CompleteMessageRequest(BCProtocolPacket& packet, WPARAM code, int mode);
// Tells every waiting window of a server request (key 0), newest first,
// that the connection was dropped, and forgets the entries.
void AbortServerRequests();
// The main timer's part: every 30 s, expired server requests are told.
void SweepPendingRequests(uint32_t elapsedMilliseconds);

// Sockets-proxy wrappers (the peer requests are in PeerRequests.h).
int RequestMailCheck(const char* server, const char* account, const char* password, CWnd* window);
int RequestMailQuit(CWnd* window);

// The owner's send-later queue.
void ResumePeerRequests(BCContact* contact);
void ResumeAllPeerRequests();
bool IsPeerRequestPending(uint16_t sequence, WPARAM code);
void SendNextPeerRequest();
