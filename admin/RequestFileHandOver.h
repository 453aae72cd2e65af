// Taking over the server's registration-request file while the server may
// still append to it: the file is first renamed to a private name beside
// it (which fails while the server holds it open), so what is read is
// whole and what the server writes afterwards starts a new file.
#pragma once
#include "ZCStream.h"
#include <functional>
#include <string>

struct BCHandOverResult {
    int entries = 0; // whole entries handed to the reader
    int busy = 0;    // the server held the file: try again later
    std::string bad; // where an unreadable rest was kept, else empty
};

// The private name of a file being merged.
std::string MergingFileName(const char* path);

// Moves the file aside (after a copy left by an interrupted merge), hands
// each entry to readEntry, which reads one whole entry or throws
// ZCException, and removes the copy. An unreadable rest is kept in
// "<path>.bad-<seconds>". A file that does not exist is no entries.
BCHandOverResult TakeRequestFile(const char* path, const std::function<void(ZCStream&)>& readEntry);
