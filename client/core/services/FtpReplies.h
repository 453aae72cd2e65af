// Reading an FTP server's replies: where a reply ends (one line, or the
// lines up to "ddd " with the first line's code), whether it refuses, and
// the port of a passive-mode reply.
#pragma once
#include <cstdint>
#include <string>

enum BCFtpReplyTest { BC_FTP_INCOMPLETE = 0, BC_FTP_POSITIVE = 1, BC_FTP_NEGATIVE = -1 };

// The longest reply the client waits for; a server that sends more without
// ending its reply is refused.
constexpr size_t BC_FTP_REPLY_LIMIT = 16384;

// Takes the first whole reply out of held: its last line's text after the
// code goes to text. A reply that does not begin with a three-digit code,
// or grows past the limit unfinished, is negative and empties held.
BCFtpReplyTest CheckFtpReply(std::string& held, std::string* text);

// The port of a "227" reply's "(h1,h2,h3,h4,p1,p2)": six numbers up to 255
// and a port that is not 0. The address is read too, for callers that want
// to compare it; the data connection never goes anywhere but the control
// connection's peer.
bool ParsePasvReply(const std::string& text, uint32_t* address, uint16_t* port);
