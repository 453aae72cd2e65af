// One client of the web gateway: reads one request, answers it with a file,
// an error or a page that the main thread writes, and ends when the answer
// is out. Lives on the web thread; while its page is being written the main
// thread may set the page fields and read the request, and the web thread
// leaves both alone.
#pragma once
#include "BCFramedSocket.h"
#include "BCHttpRequest.h"
#include "BCPageOrder.h"
#include "PasswordDigest.h"
#include <memory>

class BCHttpServerThread;

constexpr int BC_HTTP_FILE_CHUNK = 20480;

class BCHttpConnection : public BCFramedSocket {
public:
    explicit BCHttpConnection(BCHttpServerThread* thread);
    ~BCHttpConnection() override;

    void OnReceive(int error) override;
    // The peer stopped sending: an answer under way still goes out.
    void OnClose(int error) override;
    void OnDisconnect(int error) override;
    // The framed socket's frame handler: here a whole request.
    void OnFrame(int status) override { OnRequest(status); }
    // A whole request arrived (0), or reading it failed.
    void OnRequest(int status);
    void OnSent(uintptr_t cookie, int error) override;
    void Reset() override;

    // After the accept: keep-alive, the peer's address, the idle clock.
    void OnAccepted();
    int RequestPage();
    void ServeFile();
    void SendError();
    void SendFileChunk();
    int CheckAuthorization(const char* userName, const char* passwordDigest);
    // BC_PATH_OK, or the status that refuses the request.
    int Authorize();
    // The main thread handed the connection back (written or not).
    void OnPageReturned(int written);
    // What the page writer decided, from the order that came back.
    void ApplyPageOrder(const BCPageOrder& order);
    // No activity for too long: the connection ends without an answer.
    void TimeOut();

    // For the page writer, while the page is out.
    const BCHttpRequest* GetRequest() const { return m_request.get(); }
    void SetRequestUrl(const char* url);
    // The generated file, deleted when the connection lets go of it.
    void SetPageFile(const char* path);
    void SetNeedsAuthorization() { m_needsAuthorization = 1; }

    BCHttpServerThread* GetThread() const { return m_thread; }
    int IsPageOut() const { return m_pageOut; }
    int IsFinished() const { return m_finished; }
    uint32_t GetLastActivity() const { return m_lastActivity; }
    uint32_t GetAcceptTime() const { return m_acceptTime; }
    // The request head has come whole (or the request needed none).
    int HasHead() const { return m_requestComplete || (m_request && m_request->headersParsed); }
    uint32_t GetPeerAddress() const { return m_peerAddress; }
    uint32_t GetBytesWritten() const { return m_bytesWritten; }

protected:
    // Formats into the response.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteBytes(const char* text, int length);
    // Sends the response written so far.
    void SendResponse();
    // An error status, its body and the end of the connection.
    void Refuse(int status);
    void LetGoOfRequest();
    // Tells the web thread once that the connection may be deleted.
    void Finish();

private:
    void ParseRequest();
    void CompleteRequest();
    void Touch();
    int HasResponsePending() const;

    BCHttpServerThread* m_thread;
    int m_closing = 0;
    int m_requestComplete = 0;
    uint32_t m_bytesWritten = 0;
    int m_needsAuthorization = 0;
    char m_userName[260] = "";
    char m_passwordDigest[PASSWORD_DIGEST_SIZE] = "";
    std::unique_ptr<BCHttpRequest> m_request;
    uint32_t m_requestTime = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    unsigned long long m_remaining = 0;
    char m_pageFilePath[260] = "";
    int m_isPageFile = 0;
    uint32_t m_peerAddress = 0;

    // Where the head's lines and the body start in the receive buffer.
    size_t m_headStart = 0;
    size_t m_bodyStart = 0;
    int m_pageOut = 0;
    int m_finished = 0;
    uint32_t m_acceptTime = 0;
    uint32_t m_lastActivity = 0;
};
