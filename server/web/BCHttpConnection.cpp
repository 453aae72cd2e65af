// Reading one request, answering it with a file, an error or a generated
// page, and ending the connection once the answer is out.
#include "BCHttpConnection.h"
#include "BCHttpServerThread.h"
#include "BCSettings.h"
#include "BCWinsock.h"
#include "HttpText.h"
#include "ServerClock.h"
#include "ServerMessages.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Takes one request per connection, answers it and ends the connection. OnReceive collects bytes
// until ParseRequest has a whole request, and OnRequest then chooses a file, a generated page or a
// refusal. A page is ordered with RequestPage, and OnPageReturned carries on with ServeFile once
// it is back. Files leave in chunks, each further one asked for from OnSent. Three flags steer the
// end: m_pageOut while an order is out, m_closing once the last of the answer is written, and
// m_finished once the owner has been told.
BCHttpConnection::BCHttpConnection(BCHttpServerThread* thread)
    : BCFramedSocket(thread, BC_MSG_CONNECTION), m_thread(thread)
{
    BCSettings& settings = GetServerSettings();
    settings.CopyString(&BCSettings::company, m_userName, sizeof m_userName);
    settings.CopyString(&BCSettings::password, m_passwordDigest, sizeof m_passwordDigest);
    m_lastActivity = m_acceptTime = ServerNow();
}

BCHttpConnection::~BCHttpConnection() { LetGoOfRequest(); }

void BCHttpConnection::OnAccepted()
{
    BOOL on = TRUE;
    g_winsock.setsockopt(GetHandle(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in peer = {};
    int length = sizeof peer;
    if (g_winsock.getpeername(GetHandle(), reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        m_peerAddress = peer.sin_addr.s_addr;
    Touch();
}

void BCHttpConnection::Touch() { m_lastActivity = ServerNow(); }

void BCHttpConnection::OnReceive(int error)
{
    if (error) {
        OnRequest(error);
        return;
    }
    // One request is all that is answered, so whatever the peer sends after it is left unread.
    if (m_requestComplete)
        return;
    const int have = m_receive.GetPosition();
    // While a body is coming in, room does not run out early, because ParseRequest has reserved
    // space for all of it.
    const int room = m_receive.GetCapacity() - have - 1; // one byte for the NUL
    if (room <= 0) {
        Refuse(400); // a head that does not fit into the buffer
        return;
    }
    int n = Receive(m_receive.GetBuffer() + have, room, 0);
    if (n > 0) {
        m_receive.Skip(n);
        m_receive.GetBuffer()[have + n] = '\0';
        Touch();
        ParseRequest();
        return;
    }
    // Zero bytes mean that the peer closed its side. WSAEWOULDBLOCK only means that nothing has
    // arrived yet, and the next call goes on from the same position.
    if (n == 0 || g_winsock.WSAGetLastError() != WSAEWOULDBLOCK)
        OnRequest(1);
}

void BCHttpConnection::ParseRequest()
{
    const char* text = reinterpret_cast<const char*>(m_receive.GetBuffer());
    const size_t length = size_t(m_receive.GetPosition());
    // Called after each read with all the bytes so far. The existence of m_request marks the
    // request line as done and headersParsed the head, so no part is parsed twice.
    if (!m_request) {
        const char* lf = static_cast<const char*>(memchr(text, '\n', length));
        if (!lf)
            return;
        m_request = std::make_unique<BCHttpRequest>();
        ParseRequestLine(*m_request, text, size_t(lf - text));
        // For "GET / HTTP/1.0\r\n" the line feed is at 15, so the header lines start at 16.
        m_headStart = size_t(lf - text) + 1;
        // A request line with any other version is taken as the whole request, with no header
        // lines to wait for.
        if (m_request->version != BC_HTTP_10 && m_request->version != BC_HTTP_11) {
            CompleteRequest();
            return;
        }
    }
    if (!m_request->headersParsed) {
        size_t headLength, bodyOffset;
        if (!FindHeadEnd(text + m_headStart, length - m_headStart, &headLength, &bodyOffset))
            return;
        int result = ParseHeaderLines(*m_request, text + m_headStart, headLength);
        if (result != BC_HEADERS_OK) {
            Refuse(result);
            return;
        }
        m_request->headersParsed = 1;
        // bodyOffset counts from the start of the header lines, while m_bodyStart counts from the
        // start of the buffer.
        m_bodyStart = m_headStart + bodyOffset;
        if (m_request->contentLength < 0) {
            CompleteRequest();
            return;
        }
        // A negative length, meaning none was given, has returned above. Reserving may move the
        // buffer, so text must be fetched again before it is used.
        m_receive.Reserve(int(m_bodyStart) + m_request->contentLength + 1);
        text = reinterpret_cast<const char*>(m_receive.GetBuffer());
    }
    // Bytes beyond the stated length may have arrived as well; the body takes only contentLength
    // of them.
    if (length - m_bodyStart >= size_t(m_request->contentLength)) {
        m_request->body = std::string(text + m_bodyStart, size_t(m_request->contentLength));
        CompleteRequest();
    }
}

void BCHttpConnection::CompleteRequest()
{
    m_requestComplete = 1;
    OnRequest(0);
}

void BCHttpConnection::OnRequest(int status)
{
    m_requestTime = ServerNow();
    if (m_request)
        m_request->peerAddress = m_peerAddress;
    if (status || !m_request)
        return; // a failed request: the connection waits for its peer

    BCHttpRequest& r = *m_request;
    if (r.method == BC_HTTP_GET) {
        // A query or a stated length, even 0, makes a GET a page request; only a plain GET can
        // name a file.
        if (r.contentLength >= 0 || r.query) {
            RequestPage();
            return;
        }
        // A bare number is a shortcut to the search page: "12345" becomes scripts/search.dll with
        // the query qzv=12345. Digits followed by other text count by their leading number, and
        // "0" is treated as a file name.
        unsigned long number = strtoul(r.url.c_str(), nullptr, 10);
        if (r.url.size() && r.url[0] >= '0' && r.url[0] <= '9' && number != 0) {
            r.url = "scripts/search.dll";
            r.query = "qzv=" + std::to_string(number);
            RequestPage();
            return;
        }
        ServeFile();
    } else if (r.method == BC_HTTP_POST) {
        if (r.body && !r.body->empty()) {
            RequestPage();
            return;
        }
        WriteBytes("HTTP/1.0 200 OK", 15);
        m_closing = 1;
        SendResponse();
    } else {
        Refuse(403);
    }
}

int BCHttpConnection::RequestPage()
{
    // While this is set, OnClose without an error keeps the connection for its answer, and
    // OnDisconnect leaves the request's files to OnPageReturned.
    m_pageOut = 1;
    // The main thread works on its own copy of the request.
    auto* order =
        m_thread->GetMainThread() ? new BCPageOrder(this, m_thread, m_request ? *m_request : BCHttpRequest()) : nullptr;
    // Once the message is sent the order belongs to the receiver; it is deleted here only when
    // sending failed. Without a main thread the order is null, and the peer gets a 503 as well.
    if (!order || !SendThreadMessage(m_thread, BC_MSG_PAGE, BC_WEB_WRITE_PAGE, reinterpret_cast<LPARAM>(order))) {
        delete order;
        m_pageOut = 0;
        Refuse(503);
        return 0;
    }
    return 1;
}

// Must run before OnPageReturned, whose ServeFile depends on the page file, the authorization flag
// and the URL set here.
void BCHttpConnection::ApplyPageOrder(const BCPageOrder& order)
{
    if (!order.pageFile.empty())
        SetPageFile(order.pageFile.c_str());
    if (order.needsAuthorization)
        SetNeedsAuthorization();
    if (order.hasPageUrl)
        SetRequestUrl(order.pageUrl.c_str());
}

void BCHttpConnection::OnPageReturned(int written)
{
    m_pageOut = 0;
    // The connection ended while the page was being made. Nobody is left to answer, but the page
    // file still has to be deleted.
    if (m_finished || !IsOpen()) {
        LetGoOfRequest();
        return;
    }
    Touch();
    if (written)
        ServeFile();
    else
        Refuse(503);
}

void BCHttpConnection::SetRequestUrl(const char* url)
{
    if (m_request)
        m_request->url = url ? url : "";
}

void BCHttpConnection::SetPageFile(const char* path)
{
    snprintf(m_pageFilePath, sizeof m_pageFilePath, "%s", path);
    // From here on the connection owns the file, and LetGoOfRequest deletes it from the disk.
    m_isPageFile = 1;
}

void BCHttpConnection::ServeFile()
{
    char path[260];
    int status = BC_PATH_OK;
    if (m_isPageFile)
        snprintf(path, sizeof path, "%s", m_pageFilePath);
    else
        status = MapUrlToPath(m_thread->GetConfig().webRoot.c_str(), m_request->url.c_str(), path, sizeof path);

    // Comes before the file is opened, so wrong credentials get the same 401 whether or not the
    // file exists.
    if (status == BC_PATH_OK && m_needsAuthorization)
        status = Authorize();
    const size_t pathLength = strlen(path);
    if (status == BC_PATH_OK && pathLength && path[pathLength - 1] == '/')
        status = 403;
    if (status == BC_PATH_OK) {
        m_file =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size;
        // CreateFileA also opens devices such as NUL, which have no size to announce; the type
        // check turns them into a 404.
        if (m_file == INVALID_HANDLE_VALUE || GetFileType(m_file) != FILE_TYPE_DISK || !GetFileSizeEx(m_file, &size)) {
            status = 404;
        } else {
            m_remaining = (unsigned long long)size.QuadPart;
        }
    }
    if (status != BC_PATH_OK) {
        // The file may already be open when its type or size was refused, and a page file must go
        // in any case.
        LetGoOfRequest();
        Refuse(status);
        return;
    }

    // Must be set first, since SendError takes the status line from it and writes the opening of a
    // good answer too.
    m_request->status = 200;
    SendError();
    if (const char* type = GetContentType(path))
        Write("Content-type: %s\r\n", type);
    Write("Content-Length: %llu\r\n\r\n", m_remaining);
    SendFileChunk();
}

void BCHttpConnection::SendError()
{
    const int status = m_request ? m_request->status : 400;
    Write("HTTP/1.0 %d %s\r\n", status, GetStatusText(status));
    Write("WWW-Authenticate: Basic realm=\"%s\"\r\n", "Authentication Required");
    // With 200 the head is left open, so that ServeFile can add the type and the length. Any other
    // status closes the head and brings its own body.
    if (status != 200) {
        Write("Content-type: %s\r\n\r\n", "text/html");
        Write("<body><h1>Error %d: %s</h1><body>", status, GetStatusText(status));
    }
}

void BCHttpConnection::Refuse(int status)
{
    m_requestComplete = 1;
    // A head that outgrows the buffer can be refused before any request line was found, and
    // SendError needs somewhere to read the status from.
    if (!m_request)
        m_request = std::make_unique<BCHttpRequest>();
    m_request->status = int16_t(status);
    SendError();
    Write("\r\n");
    // Set before sending, because OnSent ends the connection only when it finds this flag and an
    // empty queue.
    m_closing = 1;
    SendResponse();
}

void BCHttpConnection::SendFileChunk()
{
    // A file of two chunks and 10 bytes goes out as chunk, chunk, 10. An empty file passes through
    // once with want at 0, which sends the head and sets m_closing.
    const int want = int(m_remaining < BC_HTTP_FILE_CHUNK ? m_remaining : BC_HTTP_FILE_CHUNK);
    const int at = m_send.GetPosition();
    m_send.Reserve(at + want + 1);
    DWORD got = 0;
    // A short read counts as a failure, because Content-Length has already promised the missing
    // bytes.
    if (m_file == INVALID_HANDLE_VALUE || !ReadFile(m_file, m_send.GetBuffer() + at, DWORD(want), &got, nullptr)
        || int(got) < want) {
        // The file cannot be read to its end: what was sent stays sent.
        LetGoOfRequest();
        m_remaining = 0;
        m_closing = 1;
        // If packets are still queued, OnSent ends the connection after the last of them, since
        // m_closing is set.
        if (GetQueuedCount() == 0) {
            Reset();
            Finish();
        }
        return;
    }
    m_send.Skip(want);
    m_bytesWritten += uint32_t(want);
    m_remaining -= (unsigned long long)want;
    if (m_remaining == 0) {
        m_closing = 1;
        // The last bytes are in the send buffer by now, so the file can be closed, and a page file
        // deleted, before they are out.
        LetGoOfRequest();
    }
    SendResponse();
}

void BCHttpConnection::Write(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a longer text is cut to the
    // 511 characters that were stored.
    if (n > 0)
        WriteBytes(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
}

void BCHttpConnection::WriteBytes(const char* text, int length)
{
    m_send.WriteBlock(text, length);
    m_bytesWritten += uint32_t(length);
}

void BCHttpConnection::SendResponse() { QueuePacket(0, 0); }

void BCHttpConnection::OnSent(uintptr_t, int error)
{
    Touch();
    if (error) {
        LetGoOfRequest();
        m_remaining = 0;
        Reset();
        Finish();
        return;
    }
    if (GetQueuedCount() == 0 && m_closing) {
        Reset();
        Finish();
    } else if (m_remaining > 0) {
        // The next chunk is requested by a message to the owner and not read inside this callback.
        m_owner->PostOwnerMessage(BC_MSG_PAGE, BC_WEB_SEND_CHUNK, reinterpret_cast<LPARAM>(this));
    }
}

int BCHttpConnection::HasResponsePending() const { return m_pageOut || GetQueuedCount() > 0 || m_remaining > 0; }

void BCHttpConnection::OnClose(int error)
{
    // A peer may close its sending side right after the request and still wait for the answer.
    if (!error && m_requestComplete && HasResponsePending())
        return; // finished once the answer is out
    OnDisconnect(error);
    Reset();
    Finish();
}

void BCHttpConnection::OnDisconnect(int)
{
    if (!m_pageOut)
        LetGoOfRequest();
    SendThreadMessage(m_thread, BC_MSG_PAGE, BC_WEB_CONNECTION_ENDED, reinterpret_cast<LPARAM>(this));
}

// Unlike OnClose, this ends the connection even when an answer is still pending.
void BCHttpConnection::TimeOut()
{
    Reset();
    OnDisconnect(0);
    Finish();
}

void BCHttpConnection::Reset()
{
    BCFramedSocket::Reset();
    // Otherwise HasResponsePending would still report unsent file data.
    m_remaining = 0;
}

void BCHttpConnection::Finish()
{
    // Sending, closing and timing out can each lead here, and the owner must hear of this pointer
    // only once.
    if (m_finished)
        return;
    m_finished = 1;
    m_owner->PostOwnerMessage(BC_MSG_CONNECTION, BC_CONNECTION_GONE, reinterpret_cast<LPARAM>(this));
}

void BCHttpConnection::LetGoOfRequest()
{
    // The handle is closed before the deletion, because the file was opened without
    // FILE_SHARE_DELETE and could not be deleted while open. Both marks are cleared, so a second
    // call does nothing.
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (m_isPageFile) {
        DeleteFileA(m_pageFilePath);
        m_isPageFile = 0;
    }
}

// A request without credentials is asked for them; a peer address that
// keeps giving wrong ones is answered busy, and no digest is computed for it.
int BCHttpConnection::Authorize()
{
    if (!m_request->scheme || !m_request->credentials)
        return 401;
    BCGuessLimit& guesses = m_thread->GetGuessLimit();
    // Asked before the password check, so a blocked address gets 503 even with the right password.
    if (!guesses.MayCheck(m_peerAddress))
        return 503;
    if (!CheckAuthorization(m_userName, m_passwordDigest)) {
        guesses.Failed(m_peerAddress);
        return 401;
    }
    guesses.Succeeded(m_peerAddress);
    return BC_PATH_OK;
}

int BCHttpConnection::CheckAuthorization(const char* userName, const char* passwordDigest)
{
    if (!m_request || !m_request->scheme || !m_request->credentials
        || strcasecmp(m_request->scheme->c_str(), "Basic") != 0)
        return 0;
    unsigned char decoded[257];
    // At most 256 bytes are decoded into 257, which leaves room for the NUL at decoded[n].
    size_t n = DecodeBase64(m_request->credentials->c_str(), decoded, 256);
    // A NUL would cut the name or the password short where it is compared.
    if (memchr(decoded, '\0', n))
        return 0;
    decoded[n] = '\0';
    // The first colon divides the two, so a password may contain colons: "ann:a:b" is user ann
    // with password a:b.
    char* colon = strchr(reinterpret_cast<char*>(decoded), ':');
    if (!colon)
        return 0;
    *colon = '\0';
    if (strcmp(reinterpret_cast<char*>(decoded), userName) != 0)
        return 0;
    return VerifyPasswordDigest(colon + 1, passwordDigest);
}
