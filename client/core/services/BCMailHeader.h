// The headers of one mailbox message as a mail check read them, and the
// process-wide list of seen mail that every check of the program shares.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BCMailHeader {
public:
    virtual ~BCMailHeader() = default;

    std::string m_from;
    std::string m_subject;
    std::string m_date;
    std::string m_uniqueId;
};

// Copies for the user-interface thread, which never touches the list itself.
std::vector<BCMailHeader> GetSeenMailCopy();
