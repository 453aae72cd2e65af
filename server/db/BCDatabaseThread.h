// One database thread: its own database connection (a context the executors
// run on), requests executed in posting order with one more try on a new
// connection, digests handed to the pool and resumed, replies posted back.
#pragma once
#include "BCDbContext.h"
#include "BCWorkerThread.h"
#include "DbRequestCodes.h"
#include "ServerMessages.h"
#include <windows.h>
#include <deque>
#include <unordered_map>
#include <vector>

// A lost connection is made anew after 1 s, then after twice as long each
// time, at most 30 s apart.
constexpr uint32_t BC_RECONNECT_FIRST_DELAY = 1;
constexpr uint32_t BC_RECONNECT_MAX_DELAY = 30;
// Messages of the server's own (undelivered ones) kept while the database
// cannot take them.
constexpr size_t BC_MAX_UNSAVED_MESSAGES = 10000;

enum BCRequestKind {
    BC_REQUEST_CLIENT, // a client's request: told busy when it cannot run
    BC_REQUEST_PAGE,   // a web page's: answered with its failure reply
    BC_REQUEST_STORE,  // a message to store: its sender told busy, or kept
};

// How a database thread runs one request command.
struct BCDbExecution {
    BCDbExecutor execute = nullptr;
    BCRequestKind kind = BC_REQUEST_CLIENT;
    uint16_t failure = 0; // the page's reply when the database cannot answer
};

// The execution of a request command, from the command table; null sends
// the request back unchanged.
using BCFindExecutor = const BCDbExecution* (*)(uint16_t command);

class BCQueuedWork;

class BCDatabaseThread : public BCWorkerThread, private BCDbHost {
public:
    BCDatabaseThread(int index, BCWorkerThread* mainThread, BCFindExecutor findExecutor);
    ~BCDatabaseThread() override;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Executes the request by its command and posts it back with the
    // message its poster recorded.
    virtual LRESULT ExecuteRequest(WPARAM wParam, BCServerPacket* packet);
    // 6: connect; anything else: disconnect and end the thread.
    virtual LRESULT OnControl(WPARAM code);

    int Connect() { return m_db.Connect(); }
    void Disconnect() { m_db.Disconnect(); }
    // Connected, or connected anew when the delay since the last attempt
    // has passed; 0 while the database cannot be reached.
    int EnsureConnected();
    void OnTimer() override;
    // Messages of the server's own waiting for the database.
    size_t GetUnsavedCount() const { return m_unsaved.size(); }
    int IsConnected() const { return m_db.IsConnected(); }

    void PostReply(BCServerPacket* packet);

    int GetIndex() const { return m_index; }
    // Digests then run on the pool and the thread takes the next request
    // meanwhile; without one they run here. Before the thread starts.
    int SetDigestPool(BCDigestPool* pool);
    // The asker's count of queued requests drops as each is taken.
    void SetQueuedWork(BCQueuedWork* work) { m_queuedWork = work; }
    void OnHandle(HANDLE handle) override;
    // The requests whose digests came back: the rest of each runs.
    void ResumeDigestJobs();
    // How long a stored server message waits before it is announced.
    void SetAnnounceDelay(DWORD ms) { m_db.announceDelay = ms; }

private:
    const BCDbExecution* FindExecutor(uint16_t command) const
    {
        return m_findExecutor ? m_findExecutor(command) : nullptr;
    }
    int SubmitDigest(BCDbDigestJob* job) override;
    void PostRelease(BCServerPacket* first) override;

    // Runs an executor, once more on a new connection when the first
    // attempt lost the old one; 1 when it ran without a database failure.
    // *untouched: a copy of the request as it came (null when it ran).
    int Attempt(const BCDbExecution& e, BCServerPacket* packet, BCServerPacket** untouched);
    void ConnectionLost();
    // The request could not be executed: its asker is told.
    void AnswerUnavailable(const BCDbExecution& e, BCServerPacket* packet, uint16_t command);
    // Stores kept for a better moment, oldest first, while they succeed.
    void SaveUnsaved();
    void KeepUnsaved(BCServerPacket* request);
    // The UIN a request is about: its sender's, or for a password check
    // the one checked.
    static uint32_t RequestOwner(BCServerPacket& packet);
    // Runs the requests that waited for the UIN's digests, in order, until
    // one sends a digest out again.
    void RunDeferred(uint32_t uin);

    int m_index;
    BCWorkerThread* m_mainThread;
    BCDigestPool* m_digests = nullptr;
    BCDigestReturn m_digestReturn;
    BCQueuedWork* m_queuedWork = nullptr;
    // Digests out per UIN, and the UIN's later requests waiting behind
    // them, so that a check after a change sees the new digest.
    std::unordered_map<uint32_t, int> m_digestsOut;
    std::unordered_map<uint32_t, std::deque<BCServerPacket*>> m_deferred;
    BCFindExecutor m_findExecutor;
    BCDbContext m_db{this};
    uint32_t m_retryAt = 0;
    uint32_t m_retryDelay = 0;
    std::vector<BCServerPacket*> m_unsaved;
};
