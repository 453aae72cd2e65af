// A database thread's life: connect and prepare, execute requests in posting
// order, post replies back to the main thread, disconnect.
#include "BCDatabaseThread.h"
#include "BCQueuedWork.h"
#include "BCSettings.h"
#include "OdbcSupport.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstring>
#include <new>

BCDatabaseThread::BCDatabaseThread(int index, BCWorkerThread* mainThread, BCFindExecutor findExecutor)
    : m_index(index), m_mainThread(mainThread), m_findExecutor(findExecutor)
{
}

// Requests still waiting behind a digest were never executed or answered, and the thread owns
// them, so they are freed with it.
BCDatabaseThread::~BCDatabaseThread()
{
    m_db.Disconnect();
    for (auto& waiting : m_deferred)
        for (BCServerPacket* p : waiting.second)
            FreePacketChain(p);
}

LRESULT BCDatabaseThread::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BC_MSG_REQUEST:
        return ExecuteRequest(wParam, reinterpret_cast<BCServerPacket*>(lParam));
    case BC_MSG_THREAD_CONTROL:
        return OnControl(wParam);
    default:
        return 1;
    }
}

LRESULT BCDatabaseThread::OnControl(WPARAM code)
{
    if (code == BC_THREAD_START) {
        if (!m_db.Connect())
            return 0;
        // Reconnections and kept messages do not wait for a request.
        StartTimer(1000);
        return 1;
    }
    // Every code but BC_THREAD_START ends the thread. Messages still unsaved get no last attempt:
    // their number is logged and they are freed.
    m_db.Disconnect();
    if (!m_unsaved.empty())
        WriteServerLog(BC_LOG_ERROR, "Unsaved Msg%d", int(m_unsaved.size()));
    for (BCServerPacket* p : m_unsaved)
        FreePacketChain(p);
    m_unsaved.clear();
    EndLoop();
    return 1;
}

namespace {

// A copy of a request with its chained parts; null when memory runs out.
BCServerPacket* ClonePacketChain(BCServerPacket* first)
{
    BCPacketChain copies;
    for (BCServerPacket* p = first; p; p = p->chain) {
        BCServerPacket* copy = AllocPacket();
        if (!copy) {
            FreePacketChain(copies.head);
            return nullptr;
        }
        memcpy(copy->GetData(), p->GetData(), BC_HEADER_SIZE + p->GetLength());
        // SetLength takes the length with the header, whereas GetLength gives it without, hence
        // the added header size.
        copy->SetLength(BC_HEADER_SIZE + p->GetLength());
        copy->address = p->address;
        copy->ackSequence = p->ackSequence;
        copy->ackSecondSequence = p->ackSecondSequence;
        copy->ackWhenStored = p->ackWhenStored;
        copy->requestCommand = p->requestCommand;
        copy->replyMessage = p->replyMessage;
        copies.Append(copy);
    }
    return copies.head;
}

// The request as it came again, from its copy (which it takes over).
void RestorePacket(BCServerPacket* packet, BCServerPacket* copy)
{
    // The chain dropped here is whatever the failed attempt left on the packet. The copy's own
    // chain moves over and is detached before the copy is deleted.
    FreePacketChain(packet->chain);
    memcpy(packet->GetData(), copy->GetData(), BC_HEADER_SIZE + copy->GetLength());
    packet->SetLength(BC_HEADER_SIZE + copy->GetLength());
    packet->chain = copy->chain;
    copy->chain = nullptr;
    delete copy;
}

} // namespace

LRESULT BCDatabaseThread::ExecuteRequest(WPARAM, BCServerPacket* packet)
{
    if (!packet)
        return 1;
    // Verdicts that came back go first: a busy queue would otherwise keep
    // the return event, later in the wait set, from ever being served.
    if (m_digests)
        ResumeDigestJobs();
    if (m_queuedWork)
        m_queuedWork->Leave(packet->queuedAsker);
    // Cleared so that a request put off below, which comes through here again from RunDeferred, is
    // not counted off its asker twice.
    packet->queuedAsker = 0;
    const uint32_t owner = RequestOwner(*packet);
    // While a digest for this UIN is out, its later requests queue up behind it. Owner 0 stands
    // for no known UIN and is never held back.
    if (owner && m_digestsOut.count(owner)) {
        m_deferred[owner].push_back(packet);
        return 1;
    }
    const BCDbExecution* e = FindExecutor(packet->GetCommand());
    if (!e || !e->execute) {
        PostReply(packet); // no executor: back unchanged
        return 1;
    }
    SaveUnsaved(); // older messages first
    // Read before the attempt, because the executor replaces the command and AnswerUnavailable has
    // to name the one that was asked.
    const uint16_t command = packet->GetCommand();
    // NewDigestJob copies these two into its job, so they have to be set before the executor runs.
    m_db.current = e;
    m_db.currentCommand = command;
    BCServerPacket* untouched = nullptr;
    if (Attempt(*e, packet, &untouched)) {
        FreePacketChain(untouched);
        // The packet must not be posted yet: ResumeDigestJobs posts it when the digest is back.
        if (m_db.suspended) {
            m_db.suspended = false; // the digest job owns the request now
            return 1;
        }
    } else if (e->kind == BC_REQUEST_STORE && !packet->ackWhenStored) {
        // Nobody to tell: the server acknowledged it long ago.
        if (!untouched) {
            // Without a connection the executor does not run and Attempt hands over no copy, so
            // the packet itself is the one to keep.
            KeepUnsaved(packet);
            return 1;
        }
        // The copy is kept for later, while the packet the executor worked on still goes back
        // through PostReply below.
        KeepUnsaved(untouched);
    } else {
        FreePacketChain(untouched);
        AnswerUnavailable(*e, packet, command);
    }
    PostReply(packet);
    return 1;
}

// The caller keeps the packet throughout and on failure also gets the copy, if one is handed over.
// When the reconnection before the second attempt fails there is none, but the packet has already
// been restored from it.
int BCDatabaseThread::Attempt(const BCDbExecution& e, BCServerPacket* packet, BCServerPacket** untouched)
{
    *untouched = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureConnected())
            return 0;
        BCServerPacket* copy = ClonePacketChain(packet);
        // ReportOdbcError only ever sets these flags, so each attempt starts by clearing them.
        m_db.failed = m_db.lost = false;
        m_db.suspended = false;
        e.execute(m_db, packet);
        if (!m_db.failed || m_db.suspended) {
            FreePacketChain(copy);
            return 1;
        }
        // Only a lost connection is worth a second attempt. A statement that failed on a live one,
        // or a request with no copy to restore, ends here.
        if (!m_db.lost || !copy || attempt == 1) {
            *untouched = copy;
            if (m_db.lost)
                ConnectionLost();
            return 0;
        }
        // ConnectionLost makes the next attempt to connect due now, so EnsureConnected at the top
        // of the loop does not wait out a delay.
        ConnectionLost();
        RestorePacket(packet, copy); // once more, on a new connection
    }
    return 0;
}

int BCDatabaseThread::SetDigestPool(BCDigestPool* pool)
{
    if (!pool)
        return 1;
    if (!m_digestReturn.Init() || !AddWaitHandle(m_digestReturn.GetEvent()))
        return 0;
    // Set only once the return event is in the wait set. After a failure it stays null, and
    // SubmitDigest then tells the executor to compute on this thread.
    m_digests = pool;
    return 1;
}

// Returns -1 without a pool, 0 when the pool refuses the job and 1 when it took it. AwaitDigest
// treats each case differently.
int BCDatabaseThread::SubmitDigest(BCDbDigestJob* job)
{
    if (!m_digests)
        return -1;
    job->back = &m_digestReturn;
    // Read before Submit, after which the job belongs to the pool.
    const uint32_t uin = job->uin;
    if (!m_digests->Submit(job))
        return 0;
    // Counting after the submit is early enough: the count is read and lowered on this same
    // thread, so a quick digest cannot be resumed before it.
    ++m_digestsOut[uin];
    return 1;
}

void BCDatabaseThread::OnHandle(HANDLE handle)
{
    if (handle == m_digestReturn.GetEvent())
        ResumeDigestJobs();
}

void BCDatabaseThread::ResumeDigestJobs()
{
    BCIntrusiveList<BCDigestJob> jobs;
    m_digestReturn.TakeAll(&jobs);
    while (BCDigestJob* done = jobs.PopFront()) {
        BCDbDigestJob* job = static_cast<BCDbDigestJob*>(done);
        BCServerPacket* packet = job->packet;
        // The rest of the executor, once more on a new connection when the
        // first attempt lost the old one (it starts from the job each time).
        m_db.failed = true;
        for (int attempt = 0; attempt < 2 && EnsureConnected(); ++attempt) {
            m_db.failed = m_db.lost = false;
            job->resume(m_db, job);
            if (!m_db.failed || !m_db.lost)
                break;
            ConnectionLost();
        }
        if (m_db.failed && job->execution)
            AnswerUnavailable(*job->execution, packet, job->command);
        const uint32_t uin = job->uin;
        // The packet is detached from the job because it outlives it as the reply.
        job->packet = nullptr;
        delete job;
        PostReply(packet);
        auto out = m_digestsOut.find(uin);
        if (out != m_digestsOut.end() && --out->second <= 0) {
            // The count has to go before RunDeferred, which returns at once while the UIN still
            // has a digest out.
            m_digestsOut.erase(out);
            RunDeferred(uin);
        }
    }
}

// A password check may carry no UIN in its header, and the one to check is then the first number
// of its body. Other requests without a UIN give 0.
uint32_t BCDatabaseThread::RequestOwner(BCServerPacket& packet)
{
    if (packet.GetUin())
        return packet.GetUin();
    return packet.GetCommand() == BC_CMD_CHECK_PASSWORD ? packet.GetU32At(0) : 0;
}

void BCDatabaseThread::RunDeferred(uint32_t uin)
{
    for (;;) {
        // Looked up afresh each round, since ExecuteRequest may add to or erase from the map and
        // leave an old iterator invalid. With three requests waiting, if the second sends out a
        // digest, the third stays queued until that one is back.
        auto waiting = m_deferred.find(uin);
        if (waiting == m_deferred.end())
            return;
        if (waiting->second.empty()) {
            m_deferred.erase(waiting);
            return;
        }
        if (m_digestsOut.count(uin))
            return;
        BCServerPacket* next = waiting->second.front();
        waiting->second.pop_front();
        ExecuteRequest(0, next);
    }
}

void BCDatabaseThread::AnswerUnavailable(const BCDbExecution& e, BCServerPacket* packet, uint16_t command)
{
    // Whatever the executor had written is dropped first. A page gets its own failure command with
    // no body, and other askers get BC_DB_UNAVAILABLE followed by the command they sent.
    FreePacketChain(packet->chain);
    packet->chain = nullptr;
    packet->Reset();
    if (e.kind == BC_REQUEST_PAGE) {
        packet->SetCommand(e.failure);
        return;
    }
    packet->SetCommand(BC_DB_UNAVAILABLE);
    packet->PutU16(command);
}

void BCDatabaseThread::ConnectionLost()
{
    WriteLog(BC_LOG_ERROR, BC_LOG_ODBC, "Connection Lost");
    m_db.Disconnect();
    m_retryDelay = 0;
    m_retryAt = ServerNow(); // the first attempt at once
}

int BCDatabaseThread::EnsureConnected()
{
    if (IsConnected())
        return 1;
    const uint32_t now = ServerNow();
    // The signed difference stays right when the clock value wraps: with m_retryAt 0xFFFFFFFE and
    // now 5 it is 7, so the attempt is due. At 100 against 104 it is -4, and the call returns 0
    // without trying.
    if (int32_t(now - m_retryAt) < 0)
        return 0;
    if (m_db.Connect()) {
        WriteLog(BC_LOG_INFO, BC_LOG_ODBC, "Connection Restored");
        m_retryDelay = 0;
        return 1;
    }
    // Connect can fail with some handles already allocated, and this releases them.
    m_db.Disconnect();
    // Successive failures give delays of 1, 2, 4, 8 and 16 s, then 32 cut to 30.
    m_retryDelay = m_retryDelay ? m_retryDelay * 2 : BC_RECONNECT_FIRST_DELAY;
    if (m_retryDelay > BC_RECONNECT_MAX_DELAY)
        m_retryDelay = BC_RECONNECT_MAX_DELAY;
    m_retryAt = now + m_retryDelay;
    return 0;
}

void BCDatabaseThread::OnTimer()
{
    if (!IsConnected())
        EnsureConnected();
    if (!m_unsaved.empty())
        SaveUnsaved();
}

// Takes over the request either way: when the list is full the new message is logged and freed,
// and the older ones stay.
void BCDatabaseThread::KeepUnsaved(BCServerPacket* request)
{
    if (m_unsaved.size() >= BC_MAX_UNSAVED_MESSAGES) {
        WriteServerLog(BC_LOG_ERROR, "Msg Lost%d", int(request->GetUin()));
        FreePacketChain(request);
        return;
    }
    m_unsaved.push_back(request);
}

void BCDatabaseThread::SaveUnsaved()
{
    const BCDbExecution* store = FindExecutor(BC_CMD_SEND_MESSAGE);
    if (!store || !store->execute)
        return;
    size_t saved = 0;
    while (saved < m_unsaved.size()) {
        BCServerPacket* request = m_unsaved[saved];
        BCServerPacket* untouched = nullptr;
        if (!Attempt(*store, request, &untouched)) {
            if (untouched) {
                // The copy takes the place of the request the executor has altered, which goes
                // back to the main thread. Without a copy the request stays where it is.
                m_unsaved[saved] = untouched;
                PostReply(request);
            }
            break;
        }
        PostReply(request); // command 0: freed by the main thread
        ++saved;
    }
    // If the third of five fails, saved is 2: the first two are erased and the other three keep
    // their order for the next round.
    m_unsaved.erase(m_unsaved.begin(), m_unsaved.begin() + long(saved));
}

void BCDatabaseThread::PostReply(BCServerPacket* packet)
{
    const bool page = packet->replyMessage == BC_MSG_PAGE;
    // The packet belongs to the main thread once posted. If the post fails it is still this
    // thread's, so its whole chain is freed here.
    if (!PostThreadMessageTo(m_mainThread, packet->replyMessage, page ? BC_PAGE_READY : WPARAM(m_index),
                             LPARAM(packet)))
        FreePacketChain(packet);
}

void BCDatabaseThread::PostRelease(BCServerPacket* first)
{
    // The main thread frees these packets without routing them.
    if (first && !PostThreadMessageTo(m_mainThread, BC_MSG_DB_RELEASE, WPARAM(m_index), LPARAM(first)))
        FreePacketChain(first);
}
