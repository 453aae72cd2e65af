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

BCDatabaseThread::~BCDatabaseThread()
{
    Disconnect();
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
        if (!Connect())
            return 0;
        // Reconnections and kept messages do not wait for a request.
        StartTimer(1000);
        return 1;
    }
    Disconnect();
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
    packet->queuedAsker = 0;
    const uint32_t owner = RequestOwner(*packet);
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
    const uint16_t command = packet->GetCommand();
    m_current = e;
    m_currentCommand = command;
    BCServerPacket* untouched = nullptr;
    if (Attempt(*e, packet, &untouched)) {
        FreePacketChain(untouched);
        if (m_suspended) {
            m_suspended = false; // the digest job owns the request now
            return 1;
        }
    } else if (e->kind == BC_REQUEST_STORE && !packet->ackWhenStored) {
        // Nobody to tell: the server acknowledged it long ago.
        if (!untouched) {
            KeepUnsaved(packet);
            return 1;
        }
        KeepUnsaved(untouched);
    } else {
        FreePacketChain(untouched);
        AnswerUnavailable(*e, packet, command);
    }
    PostReply(packet);
    return 1;
}

int BCDatabaseThread::Attempt(const BCDbExecution& e, BCServerPacket* packet, BCServerPacket** untouched)
{
    *untouched = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureConnected())
            return 0;
        BCServerPacket* copy = ClonePacketChain(packet);
        m_failed = m_lost = false;
        m_suspended = false;
        (this->*e.execute)(packet);
        if (!m_failed || m_suspended) {
            FreePacketChain(copy);
            return 1;
        }
        if (!m_lost || !copy || attempt == 1) {
            *untouched = copy;
            if (m_lost)
                ConnectionLost();
            return 0;
        }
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
    m_digests = pool;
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
        m_failed = true;
        for (int attempt = 0; attempt < 2 && EnsureConnected(); ++attempt) {
            m_failed = m_lost = false;
            (this->*job->resume)(job);
            if (!m_failed || !m_lost)
                break;
            ConnectionLost();
        }
        if (m_failed && job->execution)
            AnswerUnavailable(*job->execution, packet, job->command);
        const uint32_t uin = job->uin;
        job->packet = nullptr;
        delete job;
        PostReply(packet);
        auto out = m_digestsOut.find(uin);
        if (out != m_digestsOut.end() && --out->second <= 0) {
            m_digestsOut.erase(out);
            RunDeferred(uin);
        }
    }
}

uint32_t BCDatabaseThread::RequestOwner(BCServerPacket& packet)
{
    if (packet.GetUin())
        return packet.GetUin();
    return packet.GetCommand() == BC_CMD_CHECK_PASSWORD ? packet.GetU32At(0) : 0;
}

void BCDatabaseThread::RunDeferred(uint32_t uin)
{
    for (;;) {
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
    Disconnect();
    m_retryDelay = 0;
    m_retryAt = ServerNow(); // the first attempt at once
}

int BCDatabaseThread::EnsureConnected()
{
    if (IsConnected())
        return 1;
    const uint32_t now = ServerNow();
    if (int32_t(now - m_retryAt) < 0)
        return 0;
    if (Connect()) {
        WriteLog(BC_LOG_INFO, BC_LOG_ODBC, "Connection Restored");
        m_retryDelay = 0;
        return 1;
    }
    Disconnect();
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
                m_unsaved[saved] = untouched;
                PostReply(request);
            }
            break;
        }
        PostReply(request); // command 0: freed by the main thread
        ++saved;
    }
    m_unsaved.erase(m_unsaved.begin(), m_unsaved.begin() + long(saved));
}

int BCDatabaseThread::Connect()
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = SQL_NULL_HENV;
        return 0;
    }
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        m_dbc = SQL_NULL_HDBC;
        return 0;
    }
    char connect[2048];
    GetServerSettings().CopyString(&BCSettings::connectString, connect, sizeof connect);
    SQLCHAR out[512];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, OdbcText(connect), SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
        return 0;
    }
    for (int id = 0; id < BC_STMT_PREPARED_COUNT; ++id) {
        if (!PrepareStatement(&m_statements[id], GetStatementDef(id).text) || !BindStatement(id)) {
            ReportOdbcError(GetStatementDef(id).initName, m_statements[id]);
            return 0;
        }
    }
    if (!PrepareStatement(&m_statements[BC_STMT_SEARCH], nullptr)) {
        ReportOdbcError("Init Search", m_statements[BC_STMT_SEARCH]);
        return 0;
    }
    return 1;
}

void BCDatabaseThread::Disconnect()
{
    for (SQLHSTMT& statement : m_statements)
        ReportUninit(&statement);
    if (m_dbc != SQL_NULL_HDBC) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = SQL_NULL_HENV;
    }
}

int BCDatabaseThread::PrepareStatement(SQLHSTMT* handle, const char* text)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, handle))) {
        *handle = SQL_NULL_HSTMT;
        return 0;
    }
    if (!text)
        return 1;
    if (!SQL_SUCCEEDED(SQLPrepare(*handle, OdbcText(text), SQL_NTS)))
        return 0;
    // Some drivers look at a statement only when it first runs: asking for
    // its result columns makes them check it now.
    SQLSMALLINT columns = 0;
    return SQL_SUCCEEDED(SQLNumResultCols(*handle, &columns));
}

void BCDatabaseThread::ReportUninit(SQLHSTMT* handle)
{
    if (*handle == SQL_NULL_HSTMT)
        return;
    if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, *handle)))
        ReportOdbcError("Uninit", *handle);
    *handle = SQL_NULL_HSTMT;
}

int BCDatabaseThread::BindStatement(int id)
{
    const BCStatementDef& def = GetStatementDef(id);
    SQLHSTMT statement = m_statements[id];
    char* base = reinterpret_cast<char*>(&m_buffers);
    for (int i = 0; i < def.paramCount; ++i) {
        const BCDbField& f = def.params[i];
        SQLRETURN rc;
        if (f.kind == BC_FIELD_INT) {
            rc = SQLBindParameter(statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  base + f.offset, 0, nullptr);
        } else {
            m_paramLengths[id][i] = SQL_NTS;
            rc = SQLBindParameter(statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                  f.kind == BC_FIELD_TEXT ? SQL_VARCHAR : SQL_LONGVARCHAR, f.size - 1, 0,
                                  base + f.offset, SQLLEN(f.size), &m_paramLengths[id][i]);
        }
        if (!SQL_SUCCEEDED(rc))
            return 0;
    }
    for (int i = 0; i < def.columnCount; ++i) {
        const BCDbField& f = def.columns[i];
        SQLRETURN rc =
            SQLBindCol(statement, SQLUSMALLINT(i + 1), f.kind == BC_FIELD_INT ? SQL_C_SLONG : SQL_C_CHAR,
                       base + f.offset, f.kind == BC_FIELD_INT ? 0 : SQLLEN(f.size), &m_columnLengths[id][i]);
        if (!SQL_SUCCEEDED(rc))
            return 0;
    }
    return 1;
}

int BCDatabaseThread::Execute(int id)
{
    if (m_statements[id] == SQL_NULL_HSTMT) {
        m_failed = true;
        return 0;
    }
    SQLRETURN rc = SQLExecute(m_statements[id]);
    // A change that matched no row still ran.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return 1;
    ReportOdbcError(GetStatementDef(id).execName, m_statements[id]);
    return 0;
}

SQLRETURN BCDatabaseThread::Fetch(int id)
{
    SQLRETURN rc = SQLFetch(m_statements[id]);
    if (!SQL_SUCCEEDED(rc)) {
        if (rc != SQL_NO_DATA)
            ReportOdbcError(GetStatementDef(id).execName, m_statements[id]);
        return rc;
    }
    const BCStatementDef& def = GetStatementDef(id);
    char* base = reinterpret_cast<char*>(&m_buffers);
    for (int i = 0; i < def.columnCount; ++i) {
        const BCDbField& f = def.columns[i];
        if (f.kind == BC_FIELD_INT)
            ColumnLength(m_columnLengths[id][i], reinterpret_cast<int32_t*>(base + f.offset));
        else
            ColumnText(m_columnLengths[id][i], base + f.offset);
    }
    return rc;
}

int BCDatabaseThread::FetchOne(int id)
{
    if (!Execute(id))
        return 0;
    int found = SQL_SUCCEEDED(Fetch(id));
    CloseCursor(id);
    return found;
}

void BCDatabaseThread::CloseCursor(int id) { SQLFreeStmt(m_statements[id], SQL_CLOSE); }

int BCDatabaseThread::Commit()
{
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)))
        return 1;
    ReportOdbcError("Commit", SQL_NULL_HSTMT);
    return 0;
}

void BCDatabaseThread::ColumnLength(SQLLEN indicator, int32_t* value)
{
    if (indicator == SQL_NULL_DATA)
        *value = 0;
}

void BCDatabaseThread::ColumnText(SQLLEN indicator, char* text)
{
    if (indicator == SQL_NULL_DATA)
        text[0] = '\0';
}

BCServerPacket* BCDatabaseThread::NewReplyPacket()
{
    BCServerPacket* packet = AllocPacket();
    if (packet)
        packet->chain = nullptr;
    return packet;
}

void BCDatabaseThread::ReportOdbcError(const char* name, SQLHSTMT statement)
{
    // Whatever failed, the request did not get its answer from the database.
    m_failed = true;
    char state[6] = "";
    char text[1000] = "";
    const int known = GetOdbcError(m_env, m_dbc, statement, state, text, sizeof text);
    if (IsConnectionGone(m_dbc, known ? state : ""))
        m_lost = true;
    if (known && name)
        WriteLog(BC_LOG_ERROR, BC_LOG_ODBC, name, state, text);
}

void BCDatabaseThread::PostReply(BCServerPacket* packet)
{
    const bool page = packet->replyMessage == BC_MSG_PAGE;
    if (!PostThreadMessageTo(m_mainThread, packet->replyMessage, page ? BC_PAGE_READY : WPARAM(m_index),
                             LPARAM(packet)))
        FreePacketChain(packet);
}

void BCDatabaseThread::PostRelease(BCServerPacket* first)
{
    if (first && !PostThreadMessageTo(m_mainThread, BC_MSG_DB_RELEASE, WPARAM(m_index), LPARAM(first)))
        FreePacketChain(first);
}

int BCDatabaseThread::ReadText(BCServerPacket* packet, char* buffer, size_t size, const char* table, const char* column)
{
    if (!packet->GetString(buffer, int(size)))
        return 0;
    int width = GetColumnWidth(table, column);
    if (width > 0 && strlen(buffer) > size_t(width))
        buffer[width] = '\0';
    return 1;
}

void BCDatabaseThread::ExecuteUpdate(BCServerPacket* packet, int id, uint16_t success, uint16_t failure)
{
    if (Execute(id)) {
        Commit();
        packet->SetCommand(success);
    } else {
        packet->SetCommand(failure);
    }
}
