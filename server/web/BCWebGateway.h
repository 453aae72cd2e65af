// The web gateway as the main server thread sees it: started and stopped
// with "Enable Httpd", and the main thread's end of the page requests. A
// page writer, when one is installed, writes the pages; without one every
// page request is answered at once as unavailable.
#pragma once
#include "BCHttpd.h"
#include "BCPageOrder.h"
#include "ServerParts.h"
#include <memory>

// Writes dynamic pages on the main thread. Every order it is given must go
// back through BCWebGateway::ReturnPage exactly once.
class BCPageWriter {
public:
    virtual ~BCPageWriter() = default;
    // 1056 with 1060: a page for the order's copy of the request.
    virtual void StartPage(BCPageOrder* order) = 0;
    // 1056 with any other code (1059 from a database thread, 1061 for a
    // connection that ended).
    virtual void OnPageMessage(WPARAM code, LPARAM lParam) = 0;
    // The gateway has stopped: every connection it was given is gone.
    virtual void OnGatewayStopped() = 0;
};

class BCWebGateway : public BCWebGatewayPart {
public:
    BCWebGateway() = default;
    ~BCWebGateway() override;

    void SetMainThread(BCWorkerThread* thread) { m_mainThread = thread; }
    void SetPageWriter(BCPageWriter* writer) { m_pageWriter = writer; }
    BCHttpConfig& GetConfig() { return m_config; }

    int ApplyHttpdSetting() override;
    void WritePageFile(WPARAM wParam, LPARAM lParam) override;
    // Stops a running gateway whatever "Enable Httpd" says.
    void Stop() override;
    // Hands an order back to its web thread: its page file is written
    // (1059) or no page could be written (1062).
    static int ReturnPage(BCPageOrder* order, int written);

    BCHttpd* GetHttpd() const { return m_httpd.get(); }

private:
    void StopHttpd();
    // Serves the main thread's queue once the web thread has ended.
    void DropQueuedPageRequests();

    BCWorkerThread* m_mainThread = nullptr;
    BCPageWriter* m_pageWriter = nullptr;
    BCHttpConfig m_config;
    std::unique_ptr<BCHttpd> m_httpd;
};
