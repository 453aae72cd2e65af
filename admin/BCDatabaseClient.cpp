// Starting and stopping the worker, and posting its requests.
#include "BCDatabaseClient.h"
#include "AdminMessages.h"
#include "AdminStartup.h"
#include "AdminState.h"
#include "BCUsedUinList.h"
#include "BCODBCThread.h"
#include "BCOfflineMessageRequest.h"
#include "BCServerMessage.h"
#include <string>

// Runs the client side of the database worker: it starts and stops the thread, posts requests to
// its window and passes replies to the page that asked. Each posted request gets a sequence
// number, and the shared admin state remembers the number and window of the latest one only, so a
// newer request takes the place of an older one. Objects travel as raw pointers in the messages,
// and the delete helpers here choose the type by message code to free those that cannot be
// delivered.
void DeleteDatabaseReplyObject(UINT code, LPARAM object)
{
    switch (code) {
    case WM_DB_SEARCH_FULL:
        delete reinterpret_cast<BCUserBatch*>(object);
        break;
    case WM_DB_GET_USER_FOUND:
    case WM_DB_GET_USER_SHORT_FOUND:
        delete reinterpret_cast<BCUserRecord*>(object);
        break;
    case WM_DB_SERVER_MESSAGE_STORED:
        delete reinterpret_cast<BCServerMessage*>(object);
        break;
    case WM_DB_LIST_UINS:
        delete reinterpret_cast<BCUinList*>(object);
        break;
    default:
        break; // a number
    }
}

namespace {

// The request's object when it cannot be posted.
void DeleteRequestObject(UINT code, void* object)
{
    // The pointer arrives as void*, so the code alone tells its type. A new request that carries
    // an object needs a case here, or a failed post leaks it.
    switch (code) {
    case WM_DB_UPDATE_USER:
    case WM_DB_INSERT_USER:
        delete static_cast<BCUserRecord*>(object);
        break;
    case WM_DB_SEARCH_FULL:
    case WM_DB_SEARCH_SHORT:
        delete static_cast<BCUserSearch*>(object);
        break;
    case WM_DB_STORE_SERVER_MESSAGE:
        delete static_cast<BCServerMessage*>(object);
        break;
    case WM_DB_STORE_OFFLINE_MESSAGE:
        delete static_cast<BCOfflineMessageRequest*>(object);
        break;
    default:
        break;
    }
}

const char* AdminEmail()
{
    // An unset address becomes an empty string, so the result can be copied without a null test.
    const char* email = Admin().adminSettings.adminEmail;
    return email ? email : "";
}

} // namespace

BCDatabaseClient& DatabaseClient()
{
    static BCDatabaseClient client;
    return client;
}

int BCDatabaseClient::Start(HWND replyWindow, const char* connectString)
{
    // Any earlier worker is ended first, so its handle is not overwritten and two workers do not
    // run side by side.
    Stop();
    // The thread starts suspended so that the duplicate handle and the event exist before it runs.
    // Otherwise it could end and delete its object, or signal, before anything here is ready to
    // notice.
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(BCODBCThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return 0;
    auto* worker = static_cast<BCODBCThread*>(thread);
    // Our own handle: the thread object deletes itself when the thread ends.
    if (!DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_thread, SYNCHRONIZE, FALSE,
                         0)) {
        m_thread = nullptr;
        thread->ResumeThread();
        WaitForSingleObject(thread->m_hThread, INFINITE);
        return 0;
    }
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, BC_WORKER_EVENT_NAME);
    thread->ResumeThread();
    // A worker that ends before it signals (no window) cannot hang the start;
    // a signal of another program's worker is told apart by the window.
    HWND agent = nullptr;
    for (;;) {
        // The thread stands first because the lowest signalled index is reported: a worker that
        // has ended is noticed even when the event is signalled too.
        HANDLE waits[2] = {m_thread, event};
        // Without an event the thread alone is waited for in steps of 100 ms, and the window is
        // looked for after each step. With one, the wait needs no limit, as a signal or the
        // thread's end wakes it.
        DWORD got = WaitForMultipleObjects(event ? 2 : 1, waits, FALSE, event ? INFINITE : 100);
        if (got == WAIT_OBJECT_0)
            break;
        if ((agent = worker->agentWindow.load()) != nullptr)
            break;
    }
    if (event)
        CloseHandle(event);
    if (!agent) {
        CloseHandle(m_thread);
        m_thread = nullptr;
        return 0;
    }
    m_agent = agent;
    BCDbConnectRequest request;
    request.replyWindow = replyWindow;
    request.connectString = connectString ? connectString : "";
    // SendMessage returns only after the worker has handled the request, so the request can live
    // on the stack and its results can be read straight afterwards.
    if (!SendMessageA(m_agent, WM_DB_CONNECT, 0, reinterpret_cast<LPARAM>(&request))) {
        // A failed connection ends the worker too, so a return of 0 leaves no thread behind.
        Stop();
        return 0;
    }
    // The database's default disable text overrides the registry's.
    if (request.foundDisableText)
        BCUserRecord::SetText(&Admin().adminSettings.disableMessage, request.defaultDisableText.c_str());
    return 1;
}

void BCDatabaseClient::Stop()
{
    if (m_thread && m_agent) {
        // The sent message is handled ahead of the worker's queue, while the posted one takes its
        // place behind requests already waiting there.
        SendMessageA(m_agent, WM_DB_QUIT, 0, 0);
        PostMessageA(m_agent, WM_DB_QUIT, 0, 0);
    }
    if (m_thread) {
        // Once this wait is over the worker is gone, so clearing the members below lets Start
        // create another and makes a second Stop do nothing.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    m_thread = nullptr;
    m_agent = nullptr;
}

uint32_t BCDatabaseClient::Post(UINT code, void* object)
{
    // The counter advances only when the post succeeds. With m_sequence at 7, the request goes out
    // as 8 and 8 is returned; a failure returns 0, and the next attempt is 8 again.
    if (!m_agent || !PostMessageA(m_agent, code, m_sequence + 1, reinterpret_cast<LPARAM>(object))) {
        // The caller gives up the object in either case: a failed post deletes it here, so it must
        // not be used after the call.
        DeleteRequestObject(code, object);
        return 0;
    }
    return ++m_sequence;
}

uint32_t BCDatabaseClient::PostNumber(UINT code, LPARAM value)
{
    // The value is a number and not an object, so a failure leaves nothing to free.
    if (!m_agent || !PostMessageA(m_agent, code, m_sequence + 1, value))
        return 0;
    return ++m_sequence;
}

uint32_t BCDatabaseClient::PostUpdateUser(BCUserRecord* record) { return Post(WM_DB_UPDATE_USER, record); }
uint32_t BCDatabaseClient::PostInsertUser(BCUserRecord* record) { return Post(WM_DB_INSERT_USER, record); }
uint32_t BCDatabaseClient::PostDeleteOfflineMessages(uint32_t uin)
{
    return PostNumber(WM_DB_DELETE_OFFLINE_MESSAGES, LPARAM(uin));
}
uint32_t BCDatabaseClient::PostDeleteUser(uint32_t uin) { return PostNumber(WM_DB_DELETE_USER, LPARAM(uin)); }
uint32_t BCDatabaseClient::PostSearch(bool shortRows, BCUserSearch* search)
{
    return Post(shortRows ? WM_DB_SEARCH_SHORT : WM_DB_SEARCH_FULL, search);
}
uint32_t BCDatabaseClient::PostListUins() { return PostNumber(WM_DB_LIST_UINS, 0); }
uint32_t BCDatabaseClient::PostStoreServerMessage(BCServerMessage* message)
{
    // The sender's address is the one in the settings when the message is posted, and it replaces
    // whatever the message held.
    if (message)
        message->senderEmail = AdminEmail();
    return Post(WM_DB_STORE_SERVER_MESSAGE, message);
}
uint32_t BCDatabaseClient::PostDeleteServerMessage(uint32_t date)
{
    return PostNumber(WM_DB_DELETE_SERVER_MESSAGE, LPARAM(date));
}
uint32_t BCDatabaseClient::PostGetUser(uint32_t uin, bool shortRecord)
{
    return PostNumber(shortRecord ? WM_DB_GET_USER_SHORT : WM_DB_GET_USER, LPARAM(uin));
}
uint32_t BCDatabaseClient::PostStoreOfflineMessage(BCOfflineMessageRequest* request)
{
    if (request)
        request->senderEmail = AdminEmail();
    return Post(WM_DB_STORE_OFFLINE_MESSAGE, request);
}

int BCDatabaseClient::NotifyDisableTextChanged(const char* text)
{
    if (!m_agent)
        return -1;
    const std::string copy = text ? text : "";
    // Sent and not posted, because the worker receives a pointer to the local copy, which is gone
    // once this function returns.
    return int(SendMessageA(m_agent, WM_DB_DISABLE_TEXT_CHANGED, 0, reinterpret_cast<LPARAM>(&copy)));
}

namespace {

// Records the page as the requester of the latest sequence.
uint32_t Requested(CWnd* page, uint32_t sequence)
{
    // A failed post is recorded as sequence 0, which ForwardDatabaseReply takes as no request
    // outstanding.
    BCAdminState& a = Admin();
    a.replyWindow = page ? page->GetSafeHwnd() : nullptr;
    a.replySequence = sequence;
    return sequence;
}

} // namespace

uint32_t RequestUpdateUser(BCUserRecord* r, CWnd* page) { return Requested(page, DatabaseClient().PostUpdateUser(r)); }
uint32_t RequestInsertUser(BCUserRecord* r, CWnd* page) { return Requested(page, DatabaseClient().PostInsertUser(r)); }
uint32_t RequestDeleteOfflineMessages(uint32_t uin, CWnd* page)
{
    return Requested(page, DatabaseClient().PostDeleteOfflineMessages(uin));
}
uint32_t PostDeleteUserRequest(uint32_t uin, CWnd* page)
{
    return Requested(page, DatabaseClient().PostDeleteUser(uin));
}
uint32_t RequestSearchUsers(BCUserSearch* search, int shortRows, CWnd* page)
{
    return Requested(page, DatabaseClient().PostSearch(shortRows != 0, search));
}
uint32_t RequestListUins(CWnd* page) { return Requested(page, DatabaseClient().PostListUins()); }
uint32_t RequestDeleteServerMessage(uint32_t date, CWnd* page)
{
    return Requested(page, DatabaseClient().PostDeleteServerMessage(date));
}
uint32_t RequestGetUser(uint32_t uin, int shortRecord, CWnd* page)
{
    return Requested(page, DatabaseClient().PostGetUser(uin, shortRecord != 0));
}
uint32_t RequestStoreOfflineMessage(BCOfflineMessageRequest* request, CWnd* page)
{
    return Requested(page, DatabaseClient().PostStoreOfflineMessage(request));
}
uint32_t RequestStoreServerMessage(BCServerMessage* message, CWnd* page)
{
    return Requested(page, DatabaseClient().PostStoreServerMessage(message));
}

namespace {

// The code becomes a template argument because the deleter that ForwardDatabaseReply accepts is a
// plain function pointer whose one parameter is the object.
template <UINT Code>
void DeleteReplyObject(LPARAM object)
{
    DeleteDatabaseReplyObject(Code, object);
}

// These cases match those in which DeleteDatabaseReplyObject deletes something, and a new reply
// with an object needs a case in both. Other codes give null, so nothing is deleted for them.
void (*ReplyDeleter(UINT code))(LPARAM)
{
    switch (code) {
    case WM_DB_SEARCH_FULL:
        return DeleteReplyObject<WM_DB_SEARCH_FULL>;
    case WM_DB_GET_USER_FOUND:
        return DeleteReplyObject<WM_DB_GET_USER_FOUND>;
    case WM_DB_GET_USER_SHORT_FOUND:
        return DeleteReplyObject<WM_DB_GET_USER_SHORT_FOUND>;
    case WM_DB_SERVER_MESSAGE_STORED:
        return DeleteReplyObject<WM_DB_SERVER_MESSAGE_STORED>;
    case WM_DB_LIST_UINS:
        return DeleteReplyObject<WM_DB_LIST_UINS>;
    default:
        return nullptr;
    }
}

} // namespace

// Kept by handle: a requester destroyed meanwhile is never reached.
void ForwardDatabaseReply(UINT message, WPARAM sequence, LPARAM object, void (*deleteObject)(LPARAM))
{
    BCAdminState& a = Admin();
    // If request 8 was followed by request 9, the reply to 8 fails this test and its object is
    // deleted below. On a match the receiving window takes over the object, as
    // BCControlPage::OnUserFound does.
    if (a.replySequence != 0 && sequence == a.replySequence && IsWindow(a.replyWindow)) {
        SendMessageA(a.replyWindow, message, sequence, object);
        return;
    }
    if (deleteObject)
        deleteObject(object);
}

void RouteDatabaseReply(UINT code, WPARAM sequence, LPARAM object)
{
    // The used UINs follow every list, whoever asked for it.
    if (code == WM_DB_LIST_UINS && object) {
        // The UINs are copied before the reply is forwarded, because forwarding either hands the
        // list to a page or deletes it.
        const BCUinList& list = *reinterpret_cast<const BCUinList*>(object);
        UsedUins().Clear();
        for (int i = 0; i < list.uins.GetCount(); ++i)
            UsedUins().Add(list.uins[i]);
    }
    ForwardDatabaseReply(code, sequence, object, ReplyDeleter(code));
    // Rows come before their end: only the end closes the request.
    BCAdminState& a = Admin();
    // The number is compared again because the page may have posted a new request while handling
    // the reply, as NextUserInformation does. If the answer to 8 led to request 9, the 9 must
    // stay, or its reply would be dropped.
    if (code != WM_DB_SEARCH_FULL && a.replySequence != 0 && sequence == a.replySequence)
        a.replySequence = 0;
}
