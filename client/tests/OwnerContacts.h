// A contact written into an owner's record file the way the client's own
// list stores it, for tests whose owners need a contact below their UIN
// (talvosetup gives only the UINs after the owner's).
#pragma once
#include <cstdint>
#include <string>

// A listed, off-line contact; false when the file could not be written.
bool StoreOwnerContact(const std::string& dataFolder, uint32_t owner, uint32_t uin);
