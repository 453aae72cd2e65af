// What the send dialogs do to a typed text before checking and sending it.
#pragma once
#include "Framework.h"

// The text without its leading blanks (spaces, tabs, line breaks); the
// trailing ones stay.
CString TrimLeadingBlanks(const CString& text);
// The URL event's text: the description, the byte 0xFE, the address.
CString JoinUrlText(const CString& description, const CString& url);
// Where the core could not take a request at all (no session, no peer
// socket) it hands back sequence 0; the dialog then reports it as not
// connected instead of waiting for an answer that never comes.
constexpr int SEND_NOT_CONNECTED = 126;
