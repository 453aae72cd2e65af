// Server messages through the administration pipe: an online broadcast
// (command 60), and the announcement of one stored in the database (70).
#pragma once
#include <cstdint>
#include <vector>

class BCServerMessage;
class CWnd;

// 1 when the server took the online broadcast; 0 when it refused or runs not.
int PipeBroadcastOnline(const BCServerMessage& message, const char* email);
// Tells the server a stored message of that date is there, so the users of
// its category fetch it; 1 when the server answered yes.
int PipeAnnounceStoredMessage(const BCServerMessage& message, const char* email);

// Command 70's request: the head, the date as 32-bit seconds, the pipe form;
// empty when the message does not fit it.
std::vector<uint8_t> StoredMessageAnnouncement(const BCServerMessage& message, const char* email);
// Sends a request of command 70 when the service runs, with a short wait; the
// outcome is not reported.
void SendStoredMessageAnnouncement(const std::vector<uint8_t>& request);

enum { BC_BROADCAST_ONLINE = 1, BC_BROADCAST_STORE = 2 };
// Mode 1: command 60, 1 when accepted; the message stays the caller's.
// Mode 2: the worker stores the message, which it now owns (a refused online
// message becomes an offline one, so its rows go when it is deleted); the
// request's sequence.
uint32_t PipeBroadcastServerMessage(BCServerMessage* message, int mode, CWnd* page);
