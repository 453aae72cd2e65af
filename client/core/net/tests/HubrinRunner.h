// The Hubrin.exe of this build on a fresh SQLite database holding user
// 2001, run for one test; apart from the client's headers, whose record
// classes share names with the server's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RunningHubrin {
public:
    RunningHubrin();
    ~RunningHubrin();
    bool Start(std::string* problem);
    uint16_t Port() const;
    std::vector<std::string> Log() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
