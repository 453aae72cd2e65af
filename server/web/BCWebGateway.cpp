// Starting and stopping the gateway to match "Enable Httpd", and routing
// page requests on the main thread.
#include "BCWebGateway.h"
#include "BCSettings.h"
#include "ServerLog.h"
#include "ServerMessages.h"

// Keeps the web thread in step with the server setting and passes page orders to the page writer.
// An order has one owner at a time: the writer takes it in StartPage, and ReturnPage posts it back
// to the web thread or deletes it. Stopping ends the thread, tells the writer, and then clears the
// queue.
BCWebGateway::~BCWebGateway() { StopHttpd(); }

int BCWebGateway::ApplyHttpdSetting()
{
    const int enabled = GetServerSettings().enableHttpd;
    if (enabled && !m_httpd) {
        WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Initing Httpd");
        m_httpd = std::make_unique<BCHttpd>();
        if (!m_httpd->Create(m_mainThread, m_config) || !m_httpd->Start()) {
            // Dropping the holder also frees a thread that was created but not started, and lets
            // the next call try again.
            m_httpd.reset();
            WriteLog(BC_LOG_ERROR, BC_LOG_SERVER, "Httpd failed");
            return 0;
        }
    } else if (!enabled && m_httpd) {
        Stop();
    }
    return 1;
}

void BCWebGateway::Stop()
{
    if (m_httpd)
        WriteLog(BC_LOG_INFO, BC_LOG_SERVER, "Stopping Httpd");
    StopHttpd();
}

void BCWebGateway::StopHttpd()
{
    if (!m_httpd)
        return;
    // The web thread must have ended before the queue is cleared, or it could add orders behind
    // the clearing.
    m_httpd->Stop();
    m_httpd.reset();
    if (m_pageWriter)
        m_pageWriter->OnGatewayStopped();
    DropQueuedPageRequests();
}

void BCWebGateway::DropQueuedPageRequests()
{
    if (!m_mainThread)
        return;
    // Requests the web thread queued before it stopped name connections
    // that are gone: they go unanswered; everything else is served as usual.
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    while (m_mainThread->GetMessage(&message, &wParam, &lParam)) {
        if (message == BC_MSG_PAGE && (wParam == BC_WEB_WRITE_PAGE || wParam == BC_WEB_CONNECTION_ENDED)) {
            // Only a page request carries an order to free; the notice of an ended connection is
            // just skipped.
            if (wParam == BC_WEB_WRITE_PAGE)
                delete reinterpret_cast<BCPageOrder*>(lParam);
            continue;
        }
        m_mainThread->OnMessage(message, wParam, lParam);
    }
}

void BCWebGateway::WritePageFile(WPARAM wParam, LPARAM lParam)
{
    if (wParam == BC_WEB_WRITE_PAGE) {
        auto* order = reinterpret_cast<BCPageOrder*>(lParam);
        if (m_pageWriter)
            m_pageWriter->StartPage(order);
        else
            ReturnPage(order, 0);
        return;
    }
    if (m_pageWriter)
        m_pageWriter->OnPageMessage(wParam, lParam);
}

int BCWebGateway::ReturnPage(BCPageOrder* order, int written)
{
    // After a successful post the order belongs to the web thread, which may already have deleted
    // it, so it is not touched again here.
    if (PostThreadMessageTo(order->webThread, BC_MSG_REQUEST, written ? BC_PAGE_READY : BC_WEB_PAGE_FAILED,
                            reinterpret_cast<LPARAM>(order)))
        return 1;
    delete order;
    return 0;
}
