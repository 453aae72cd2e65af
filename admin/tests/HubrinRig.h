// Hubrin.exe from the build, run as its own process on a fresh database
// with the service key written here, and test clients that sign in to it.
#pragma once
#include "BCTestClient.h"
#include "ServerTestKit.h"
#include "TestDatabase.h"
#include <windows.h>
#include <memory>
#include <string>

class HubrinRig {
public:
    explicit HubrinRig(TestDbKind kind);
    ~HubrinRig();
    HubrinRig(const HubrinRig&) = delete;
    HubrinRig& operator=(const HubrinRig&) = delete;

    // The database with its tables and the users 2001 and 2002 ("secret1").
    bool PrepareDatabase(std::string* problem);
    // Only the service key on the database, whose tables someone else makes.
    bool PrepareKey(std::string* problem);
    // Starts the program and waits until its pipe answers.
    bool Start();
    // The orderly stop through "HubrinStopEvent"; true when it ended.
    bool Stop();
    bool Running() const { return m_process.hProcess != nullptr; }

    // A client signed in and on line (its empty contact list sent); null on failure.
    std::unique_ptr<BCTestClient> SignIn(uint32_t uin, const char* password = "secret1");
    uint16_t Port() const { return m_port; }
    TestDatabase& Database() { return m_db; }
    ServiceKey& Key() { return m_key; }

private:
    TestDatabase m_db;
    ServiceKey m_key;
    TempFolder m_logs{"admin"};
    uint16_t m_port;
    uint16_t m_sequence = 0;
    PROCESS_INFORMATION m_process = {};
};

// Signs a test client in to the server on that port and sends its empty
// contact list, so that it is on line; null when the server did not accept it.
std::unique_ptr<BCTestClient> SignInTestClient(uint16_t port, uint32_t uin, uint16_t* sequence,
                                               const char* password = "secret1");

// A path of the build tree (Unix) as Wine's programs see it.
std::string WinePath(const char* unixPath);

// A registration request's 33 fields as a client sends them; the e-mail is
// the nickname at kiv.example.
BCTestBody RegistrationRequestBody(const std::string& nickname, const std::string& reason);
// Sends the request (command 1510) and returns the server's answer text,
// or why there was none.
std::string SendRegistration(BCTestClient& client, uint16_t port, uint16_t sequence, const BCTestBody& body);
