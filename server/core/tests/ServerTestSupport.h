// Shared fixtures of the server core tests: a settable clock, the service
// key written and removed, temporary log folders, and a core on a real UDP
// port with a test client on 127.0.0.1.
#pragma once
#include "BCRegReader.h"
#include "BCServerCore.h"
#include "BCSettings.h"
#include "BCTestClient.h"
#include "BCWinsock.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

class TestClock : public BCClock {
public:
    uint32_t Now() override { return now; }
    void Advance(uint32_t seconds) { now += seconds; }
    uint32_t now = 946684800u + 86400u * 10; // a Tuesday in January 2000
};

// Installs a test clock for the life of the object.
class ScopedClock {
public:
    ScopedClock() { SetServerClock(&clock); }
    ~ScopedClock() { SetServerClock(nullptr); }
    TestClock clock;
};

// The service key of the server, emptied before and after each use.
class ServiceKey {
public:
    ServiceKey() { Remove(); }
    ~ServiceKey() { Remove(); }
    static void Remove() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Hubrin"); }
    void String(const char* name, const char* value, const char* subkey = "Parameters")
    {
        SetRegistryString(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), subkey, name, value);
    }
    void Dword(const char* name, DWORD value, const char* subkey = "Parameters")
    {
        SetRegistryDword(HKEY_LOCAL_MACHINE, BuildServiceKeyPath(), subkey, name, value);
    }
    void Delete(const char* name, const char* subkey = "Parameters")
    {
        std::string path = std::string(BuildServiceKeyPath()) + subkey;
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
    }
    // What a working server needs, logging into the given folder.
    void Minimal(const char* logDirectory, DWORD port)
    {
        String("Connect String", "DRIVER=SQLite3;Database=/tmp/none.db");
        Dword("UDP Listen Port", port);
        String("Enable Logging", "Yes");
        Dword("Log Type", 0xFF);
        String("Log Directory Name", logDirectory);
        String("IP Grant", "Yes"); // replaces rules an earlier reload kept
    }
};

// A fresh folder under the temporary directory, removed with its files.
class TempFolder {
public:
    explicit TempFolder(const char* tag);
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::vector<std::string> Files() const;

private:
    std::string m_path;
};

std::vector<std::string> ReadLines(const std::string& file);
std::string ReadWhole(const std::string& file);

// The global settings read again from the service key.
void ReloadGlobalSettings();

// Records what the core hands to the protocol part.
class RecordingProtocol : public BCProtocolPart {
public:
    uint32_t GetIntake(uint16_t command, uint32_t) override
    {
        auto it = intakes.find(command);
        return it == intakes.end() ? BC_INTAKE_ACK : it->second;
    }
    void HandleRequest(BCServerCore&, BCOnlineUser* user, BCServerPacket* packet) override
    {
        Handled h{user, packet->GetCommand(), packet->GetSequence(), CountChain(packet), {}};
        for (BCServerPacket* p = packet; p; p = p->chain)
            h.partIndexes.push_back(p->GetPartIndex());
        handled.push_back(h);
        FreePacketChain(packet);
    }
    void CheckKeepAlives(BCServerCore&) override { calls.push_back("keepalive"); }
    void SendBroadcastQueue(BCServerCore&) override { calls.push_back("broadcast"); }
    void StoreUndeliveredMessage(BCServerCore&, BCOnlineUser*, BCServerPacket* entry) override
    {
        calls.push_back("store " + std::to_string(entry->GetSequence()));
    }
    void ReleaseContacts(BCServerCore&, BCOnlineUser*) override { calls.push_back("contacts"); }
    void AnnounceOffline(BCServerCore&, BCOnlineUser*) override { calls.push_back("offline"); }

    struct Handled {
        BCOnlineUser* user;
        uint16_t command;
        uint16_t sequence;
        int chainLength;
        std::vector<int> partIndexes;
    };
    std::map<uint16_t, uint32_t> intakes;
    std::vector<Handled> handled;
    std::vector<std::string> calls;
};

// A running core on a free UDP port (no main thread: the test pumps the
// socket's event itself) and a client that talks to it.
class CoreRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves one datagram that has arrived (waits for its event).
    bool Pump(DWORD timeoutMs = 2000);
    // A user signed in from the test client's address, on line.
    BCOnlineUser* SignIn(uint32_t uin, BCTestClient& from);
    BCServerPacket* MakePacket(uint16_t command, uint16_t sequence = 0);
    // Datagrams that reach the client, collected until 100 ms pass quietly.
    std::vector<BCTestDatagram> Received(BCTestClient& at);

    ScopedClock m_clock;
    ServiceKey m_key;
    TempFolder m_logs{"core"};
    BCServerCore m_core;
    RecordingProtocol m_protocol;
    BCTestClient m_client;
};
