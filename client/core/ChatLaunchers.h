// What the core does when a chat request is accepted, on either side: host
// a new chat that waits for the requester, or join the host's chat at the
// port its request or answer carries.
#pragma once
#include <cstdint>

class BCContact;
class BCEvent;
class CWnd;

// The chat's listening port (host order), or -1 when no window could be
// made and -2 when no port could be opened. The owner window (the command
// window) takes the chat window's reports.
int HostAcceptedChat(CWnd* ownerWindow, BCContact* user, BCEvent* event);
// The event is the chat request of an invitation or the answer to the
// owner's own request; a port outside 1..65535 is refused with -1.
int JoinAcceptedChat(CWnd* ownerWindow, BCContact* user, BCEvent* event);
