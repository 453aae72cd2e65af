// What the dialog tests that send requests share: a
// core with an owner and idle thread proxies whose requests are kept for
// the test to read, and a message pump that keeps them aside.
#pragma once
#include "BCProtocolPacket.h"
#include "TestApp.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

CTestApp& App();
// The connection error boxes the core showed since the test began (their
// captions).
std::vector<std::string>& ErrorBoxes();
std::string TextOf(HWND dialog, int id);
// Dispatches what is queued, the session's requests kept aside.
void Pump();
// The requests the session proxy was given since the last call.
std::vector<std::unique_ptr<BCProtocolPacket>> Sent();
// The same, only their command numbers.
std::vector<uint16_t> SentCommands();
// As typed: the text replaces the edit's whole content.
void Type(HWND edit, const char* text);
void Press(HWND dialog, int id);
// A reply packet with the given command, its body written by the caller.
BCProtocolPacket* Reply(uint16_t command);

// How a test's core starts.
struct RequestRigOptions {
    bool online = true;
    const char* password = nullptr; // the owner's, or none
    // The core's error boxes kept in ErrorBoxes() instead of shown.
    bool recordErrorBoxes = true;
};

// A fresh core per test: owner 1000 ("Owner"), both proxies idle.
class RequestRigTest : public ::testing::Test {
protected:
    explicit RequestRigTest(RequestRigOptions options = {}) : m_options(options) {}
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Remembered so that TearDown destroys what a case left open.
    HWND Track(HWND window);
    std::vector<HWND> m_windows;
    RequestRigOptions m_options;
};
