// The outside servers a test run starts (scripts/test): their "host:port"
// from the environment, and the rule for a missing one: a failure in CI,
// a skip elsewhere.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

struct TestServer {
    std::string host;
    uint16_t port = 0;
    // Why there is none (the variable's "_ERROR" twin); empty when found.
    std::string why;
};

inline TestServer FindTestServer(const char* variable)
{
    TestServer server;
    const char* address = std::getenv(variable);
    const std::string text = address ? address : "";
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        server.host = text.substr(0, colon);
        server.port = uint16_t(std::atoi(text.c_str() + colon + 1));
    }
    if (server.port == 0) {
        const char* why = std::getenv((std::string(variable) + "_ERROR").c_str());
        server.why = why && *why ? why : "not started";
    }
    return server;
}

// In a test body: ends the test when the run has no such server.
#define KIV_NEED_TEST_SERVER(server, what)                                                                             \
    do {                                                                                                               \
        if ((server).port == 0) {                                                                                      \
            if (std::getenv("CI"))                                                                                     \
                FAIL() << "no " what " server: " << (server).why;                                                      \
            GTEST_SKIP() << "no " what " server (scripts/test starts one)";                                            \
        }                                                                                                              \
    } while (0)
