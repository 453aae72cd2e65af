// The web thread: a TCP server thread with one listener on the gateway's
// port and one BCHttpConnection per client. It passes page requests to the
// main server thread and serves the page files that come back.
#pragma once
#include "BCTcpServerThread.h"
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
    // Ends the connections that have been idle too long.
    void OnTimer() override;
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

private:
    int StartListening();
    void StopListening();
    void OnPageDone(WPARAM code, BCHttpConnection* connection);

    int m_listening = 0;
    BCWorkerThread* m_mainThread;
    BCHttpConfig m_config;
    BCGrowArray<BCHttpConnection*> m_orphans;
};
