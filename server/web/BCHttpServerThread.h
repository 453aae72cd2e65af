// The web thread: a TCP server thread with one listener on the gateway's
// port and one BCHttpConnection per client. It passes page requests to the
// main server thread and serves the page files that come back.
#pragma once
#include "BCTcpServerThread.h"
#include "BCGuessLimit.h"
#include "BCHttpConnection.h"
#include <string>

class BCHttpServerThread;

// Where and how the gateway listens and serves.
struct BCHttpConfig {
    std::string webRoot = "c:/InetPub/wwwroot";
    uint16_t port = 80;
    // Empty: every address of the machine.
    std::string listenAddress;
    // A connection without traffic for this long is ended.
    uint32_t idleSeconds = 60;
};

constexpr DWORD BC_HTTP_SWEEP_MS = 1000;
// A request head must have come whole this long after the connection.
constexpr uint32_t BC_HTTP_HEAD_SECONDS = 10;
// Connections from one address at a time.
constexpr int BC_HTTP_PER_ADDRESS = 8;
// What the thread's one wait holds besides its queue, timer and listener.
constexpr int BC_HTTP_MAX_CONNECTIONS = MAXIMUM_WAIT_OBJECTS - 3;

class BCHttpListener : public BCEventListenSocket {
public:
    BCHttpListener(UINT notice, BCHttpServerThread* thread);
    void OnAccept(int error) override;

private:
    BCHttpServerThread* m_thread;
};

class BCHttpServerThread : public BCTcpServerThread {
public:
    BCHttpServerThread(BCWorkerThread* mainThread, const BCHttpConfig& config);
    ~BCHttpServerThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Ends the connections that have been idle too long, and those whose
    // request head has not come whole in time.
    void OnTimer() override;
    // When every place is taken, ends the oldest connection still waiting
    // for its head, so that slow clients cannot shut the gateway off.
    void MakeRoom();
    // Live connections from one address.
    int CountFromAddress(uint32_t address);
    BCEventListenSocket* CreateListenSocket(UINT notice, BCTcpServerThread* thread) override;
    int Listen(uint16_t port) override;
    void CloseAll() override;
    // The object for a newly accepted client.
    virtual BCHttpConnection* CreateConnection();

    int IsListening() const { return m_listening; }
    uint16_t GetListenPort() const;
    BCWorkerThread* GetMainThread() const { return m_mainThread; }
    const BCHttpConfig& GetConfig() const { return m_config; }
    // Connections whose peer has gone while their page was being written.
    int GetOrphanCount() const { return m_orphans.GetCount(); }
    // Wrong Basic passwords per peer address.
    BCGuessLimit& GetGuessLimit() { return m_guesses; }

private:
    int StartListening();
    void StopListening();
    // A page order came back: applied to its connection, which is then
    // served, or deleted when it was orphaned meanwhile.
    void OnPageDone(WPARAM code, BCPageOrder* order);

    int m_listening = 0;
    BCWorkerThread* m_mainThread;
    BCHttpConfig m_config;
    BCGrowArray<BCHttpConnection*> m_orphans;
    BCGuessLimit m_guesses;
};
