// The Hubrin.exe of this build on a fresh SQLite database holding user
// 2001 (and the others a test names), run for one test; apart from the client's headers, whose record
// classes share names with the server's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A further user of the database ("secret1" too), with the details that a
// fetch of his reads back.
struct HubrinUser {
    long uin;
    const char* nickname;
    int authorize; // the column as the server keeps it: 0 asks, 1 does not
};

class RunningHubrin {
public:
    RunningHubrin();
    ~RunningHubrin();
    bool Start(std::string* problem, const std::vector<HubrinUser>& others = {});
    uint16_t Port() const;
    std::vector<std::string> Log() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
