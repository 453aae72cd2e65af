// The parts that event texts and blocks carry after their user fields: a
// URL's description and address, a broadcast's four fields, a contacts
// block's entries, and the folder name a sender's files are saved under.
// Every reader stays inside its text or block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BCContact;

// Description before the first separator (at most 511 characters) and the
// address after it; false, with an empty address, when there is none.
bool SplitUrlText(const char* text, std::string& description, std::string& address);

struct BCBroadcastParts {
    std::string subject, body, url, button;
};
// Subject, body, address and button text, each at most 2001 characters;
// missing ones stay empty, and with fewer than three separators there is
// no address and no button. A broadcast of the server (UIN 1) has user fields in front.
BCBroadcastParts ParseBroadcastText(const char* text, uint32_t senderUin);

struct BCContactsEntry {
    uint32_t uin = 0;
    std::string name; // at most 31 characters
};
// A 16-bit count, then per entry a 32-bit UIN and a name with its 16-bit
// length (NUL included); stops at the first entry that does not fit.
std::vector<BCContactsEntry> ParseContactsBlock(const void* block, int length);

// The sender's folder name under the default file directory: the first
// non-empty of alias, nickname and UIN text, made a safe file name of at
// most 64 characters; the UIN text when the name cannot be one.
std::string UserFolderName(const BCContact* sender);
