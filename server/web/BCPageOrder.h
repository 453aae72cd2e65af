// A page request as the main thread sees it: a copy of the web thread's
// request, and what the page writer decides for its connection, which the
// web thread applies when the order comes back. The connection itself is
// only carried through the main thread, never touched there.
#pragma once
#include "BCHttpRequest.h"
#include <string>

class BCHttpConnection;
class BCWorkerThread;

struct BCPageOrder {
    BCPageOrder(BCHttpConnection* asking, BCWorkerThread* thread, const BCHttpRequest& copy)
        : connection(asking), webThread(thread), request(copy)
    {
    }

    const BCHttpRequest* GetRequest() const { return &request; }
    // The file to serve, and the URL the connection answers for.
    void SetPageFile(const char* path) { pageFile = path ? path : ""; }
    void SetRequestUrl(const char* url)
    {
        pageUrl = url ? url : "";
        hasPageUrl = true;
    }
    // The page asks for the gateway's Basic authorisation.
    void SetNeedsAuthorization() { needsAuthorization = true; }

    BCHttpConnection* const connection;
    BCWorkerThread* const webThread;
    const BCHttpRequest request;
    std::string pageFile;
    std::string pageUrl;
    bool hasPageUrl = false;
    bool needsAuthorization = false;
};
