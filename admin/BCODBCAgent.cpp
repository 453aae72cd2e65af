// The database worker's statements and request handlers.
#include "BCODBCAgent.h"
#include "AdminMessages.h"
#include "BCDatabaseRequests.h"
#include "BCOfflineMessageRequest.h"
#include "BCServerMessage.h"
#include "BCUserRecord.h"
#include "KivSchema.h"
#include "PasswordDigest.h"
#include "StoredText.h"
#include "UserColumns.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Indexes Impl::statements and, up to S_UPDATE_PASSWORD, the array of SQL texts in Connect, so a
// new entry needs its text at the same position there. The two searches stay last: their text is
// built for each search, and Connect takes S_SEARCH_FULL as the count of the fixed texts.
enum Statement {
    S_DELETE_USER,
    S_DELETE_MESSAGES,
    S_UPDATE_USER,
    S_INSERT_USER,
    S_INSERT_OFFLINE,
    S_SELECT_UINS,
    S_INSERT_SERVER,
    S_SELECT_SERVER,
    S_DELETE_SERVER,
    S_DELETE_SERVER_FROM,
    S_SELECT_DISABLE,
    S_INSERT_DISABLE,
    S_UPDATE_DISABLE,
    S_DELETE_DISABLE,
    S_GET_USER,
    S_GET_USER_SHORT,
    S_LATEST_OFFLINE,
    S_LATEST_SERVER,
    S_UPDATE_PASSWORD,
    S_SEARCH_FULL,
    S_SEARCH_SHORT,
    S_COUNT
};

constexpr SQLINTEGER kAdminUin = 1;
constexpr SQLINTEGER kOfflineMessageType = 9;
// One row of the disable table's text: 449 characters and the NUL.
constexpr size_t kDisableTextSize = 450;
// Search's own result code for running out of memory. It differs from ODBC's SQL_ERROR (-1) and
// SQL_NO_DATA (100), so the requester can tell it apart.
constexpr int kOutOfMemory = -100;

// Stricter than SQL_SUCCEEDED: SQL_SUCCESS_WITH_INFO, which ODBC gives for a truncated column
// among other things, counts as a failure here.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS; }
// A write of no row answers "no data" under ODBC 3; for deletes that is success.
SQLRETURN DeleteResult(SQLRETURN rc) { return rc == SQL_NO_DATA ? SQL_SUCCESS : rc; }

} // namespace

// The connection, its statements and the buffers bound to them. ODBC keeps the addresses given at
// binding and uses them at execute and fetch, so a handler sets fields, executes, and reads
// fields. The buffers must not move or be resized while they are bound. Statements share them, so
// a value must be used before the next step overwrites it.
struct BCODBCAgent::Impl {
    OdbcConnection connection;
    SQLHSTMT statements[S_COUNT] = {};
    // The row buffer: one slot per user column, and the message fields.
    SQLINTEGER numbers[BC_USER_COLUMN_COUNT] = {};
    std::vector<char> texts[BC_USER_COLUMN_COUNT];
    // For results: the driver sets the slot to SQL_NULL_DATA when the fetched column is NULL.
    // Parameters have their own array, textParams, so a fetch does not change what the next write
    // sends.
    SQLLEN indicators[BC_USER_COLUMN_COUNT] = {};
    SQLLEN textParams[BC_USER_COLUMN_COUNT] = {};
    char digest[PASSWORD_DIGEST_SIZE] = {};
    SQLLEN digestIndicator = SQL_NTS;
    SQLINTEGER createdate = 0;
    char disableText[kDisableTextSize] = {};
    SQLLEN disableIndicator = 0;
    SQLINTEGER fromuin = 0, touin = 0, messageDate = 0, messageCat = 0, messageSize = 0, messagePart = 0,
               messageType = 0, latestDate = 0;
    SQLLEN latestIndicator = 0;
    char messageBody[BC_TEXT_PART_BYTES + 1] = {};

    Impl()
    {
        for (int i = 0; i < BC_USER_COLUMN_COUNT; ++i)
            if (g_userColumns[i].text)
                texts[i].assign(size_t(g_userColumns[i].size), '\0');
    }
    // Slot 0 is the UIN. It is the key parameter of the user statements and also receives a
    // fetched UIN column, so a fetch or FetchDisableText can change it.
    SQLINTEGER& Uin() { return numbers[0]; }
    SQLHSTMT operator[](int s) const { return statements[s]; }

    void Discard(SQLHSTMT stmt) const { (void)connection.LastError(stmt); }

    // The parameter of slot i as the next marker of the statement.
    bool BindColumnParam(SQLHSTMT stmt, SQLUSMALLINT number, int slot)
    {
        const BCUserColumn& c = g_userColumns[slot];
        if (!c.text)
            return Ok(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &numbers[slot], 0,
                                       nullptr));
        return Ok(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, c.sqlType, SQLULEN(c.width), 0,
                                   texts[slot].data(), SQLLEN(texts[slot].size()), &textParams[slot]));
    }
    bool BindInt(SQLHSTMT stmt, SQLUSMALLINT number, SQLINTEGER* value)
    {
        return Ok(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0, nullptr));
    }
    bool BindText(SQLHSTMT stmt, SQLUSMALLINT number, char* buffer, size_t size, SQLLEN* indicator)
    {
        return Ok(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, SQLULEN(size), 0, buffer,
                                   SQLLEN(size), indicator));
    }
    bool BindResult(SQLHSTMT stmt, SQLUSMALLINT number, int slot)
    {
        if (!g_userColumns[slot].text)
            return Ok(SQLBindCol(stmt, number, SQL_C_SLONG, &numbers[slot], 0, &indicators[slot]));
        return Ok(
            SQLBindCol(stmt, number, SQL_C_CHAR, texts[slot].data(), SQLLEN(texts[slot].size()), &indicators[slot]));
    }
    bool BindResults(SQLHSTMT stmt, const std::vector<int>& slots)
    {
        // ODBC numbers result columns from 1, and the slots must come in the order of the select
        // list: slots {3, 5} become columns 1 and 2.
        for (size_t i = 0; i < slots.size(); ++i)
            if (!BindResult(stmt, SQLUSMALLINT(i + 1), slots[i]))
                return false;
        return true;
    }

    // Copies the record into the parameter buffers; nothing is sent until a statement is executed.
    // A null text pointer becomes a database NULL, while an empty string stays an empty string.
    // Without a disable text in the record, that buffer keeps its old content.
    void BindUserRecord(const BCUserRecord& record)
    {
        for (int i = 0; i < BC_USER_COLUMN_COUNT; ++i) {
            const BCUserColumn& c = g_userColumns[i];
            if (!c.text) {
                numbers[i] = c.get(record);
                continue;
            }
            const char* text = record.*c.field;
            textParams[i] = text ? SQL_NTS : SQL_NULL_DATA;
            // Lengths were checked against the columns before.
            strncpy(texts[i].data(), text ? text : "", texts[i].size() - 1);
            texts[i].back() = '\0';
        }
        if (record.disable_message)
            SetDisableText(record.disable_message);
    }
    void SetDisableText(const char* text)
    {
        // strncpy adds no NUL when the text fills the space, hence the explicit one. At most 449
        // characters are kept.
        strncpy(disableText, text, sizeof disableText - 1);
        disableText[sizeof disableText - 1] = '\0';
        disableIndicator = SQL_NTS;
    }

    // The fetched row's columns (in slots) into the record, NULLs as 0 or empty.
    void FillRecord(BCUserRecord& record, const std::vector<int>& slots)
    {
        for (int slot : slots) {
            const BCUserColumn& c = g_userColumns[slot];
            // For a NULL the driver sets the indicator but need not touch the buffer, so without
            // this step the value of an earlier row could end up in this record.
            if (indicators[slot] == SQL_NULL_DATA) {
                if (c.text)
                    texts[slot][0] = '\0';
                else
                    numbers[slot] = 0;
            }
            if (slot == 0)
                record.SetUin(uint32_t(numbers[0]));
            else if (c.text)
                BCUserRecord::SetText(&(record.*c.field), texts[slot].data());
            else
                c.set(record, numbers[slot]);
        }
    }

    // The user's own disable text into the buffer; 1 when the row was there.
    int FetchDisableText(SQLINTEGER uin)
    {
        Uin() = uin;
        int found = 0;
        if (Ok(SQLExecute(statements[S_SELECT_DISABLE])) && Ok(SQLFetch(statements[S_SELECT_DISABLE]))) {
            if (disableIndicator == SQL_NULL_DATA)
                disableText[0] = '\0';
            found = 1;
        }
        // Runs whether or not a row was found: with the cursor left open, the next SQLExecute of
        // this statement would fail.
        SQLFreeStmt(statements[S_SELECT_DISABLE], SQL_CLOSE);
        return found;
    }

    // Writes the buffer's disable text as the user's row: an update when it
    // is there, else an insert (a failed insert would end the transaction
    // on some servers, so it is not tried first).
    SQLRETURN StoreDisableText(SQLINTEGER uin, const std::string& text)
    {
        // The order matters: the fetch fills the same buffer that the write sends, so the new text
        // is set after it.
        const bool exists = FetchDisableText(uin);
        Uin() = uin;
        SetDisableText(text.c_str());
        const Statement s = exists ? S_UPDATE_DISABLE : S_INSERT_DISABLE;
        SQLRETURN rc = SQLExecute(statements[s]);
        if (!Ok(rc))
            Discard(statements[s]);
        return rc;
    }

    // The largest date of the query's rows, 0 when there are none.
    SQLRETURN Latest(Statement s, SQLINTEGER* latest)
    {
        // max() answers with one row even when nothing matches, and that row holds NULL. An empty
        // table is therefore a success with a latest date of 0.
        SQLRETURN rc = SQLExecute(statements[s]);
        if (Ok(rc))
            rc = SQLFetch(statements[s]);
        SQLFreeStmt(statements[s], SQL_CLOSE);
        *latest = Ok(rc) && latestIndicator != SQL_NULL_DATA ? latestDate : 0;
        return rc;
    }

    // One row per part of the text, with the message fields already set.
    SQLRETURN InsertParts(Statement s, const std::string& text)
    {
        // messageSize is the number of parts, not of bytes: a text of three parts gives three rows
        // with message_size 3 and message_part 0, 1 and 2. The loop counter is the bound field
        // itself, so each execute sends the current number.
        messageSize = CountTextParts(text.size());
        for (messagePart = 0; messagePart < messageSize; ++messagePart) {
            const std::string part = TextPart(text, messagePart);
            memcpy(messageBody, part.c_str(), part.size() + 1);
            SQLRETURN rc = SQLExecute(statements[s]);
            // Parts already written are still in the open transaction, and the caller's Finish
            // rolls them back, so no half message is stored.
            if (!Ok(rc)) {
                Discard(statements[s]);
                return rc;
            }
        }
        return SQL_SUCCESS;
    }
};

// The handlers take no lock, although they share the buffers of Impl: the window's thread runs
// them one after another.
BEGIN_MESSAGE_MAP(BCODBCAgent, CWnd)
    ON_MESSAGE(WM_DB_UPDATE_USER, OnUpdateUser)
    ON_MESSAGE(WM_DB_INSERT_USER, OnInsertUser)
    ON_MESSAGE(WM_DB_CONNECT, OnConnect)
    ON_MESSAGE(WM_DB_QUIT, OnQuit)
    ON_MESSAGE(WM_DB_DELETE_OFFLINE_MESSAGES, OnDeleteOfflineMessages)
    ON_MESSAGE(WM_DB_DELETE_USER, OnDeleteUser)
    ON_MESSAGE(WM_DB_SEARCH_FULL, OnSearchFull)
    ON_MESSAGE(WM_DB_SEARCH_SHORT, OnSearchShort)
    ON_MESSAGE(WM_DB_LIST_UINS, OnListUins)
    ON_MESSAGE(WM_DB_STORE_SERVER_MESSAGE, OnStoreServerMessage)
    ON_MESSAGE(WM_DB_DELETE_SERVER_MESSAGE, OnDeleteServerMessage)
    ON_MESSAGE(WM_DB_GET_USER, OnGetUser)
    ON_MESSAGE(WM_DB_GET_USER_SHORT, OnGetUserShort)
    ON_MESSAGE(WM_DB_STORE_OFFLINE_MESSAGE, OnStoreOfflineMessage)
    ON_MESSAGE(WM_DB_DISABLE_TEXT_CHANGED, OnDisableTextChanged)
END_MESSAGE_MAP()

BCODBCAgent::BCODBCAgent() : m_impl(new Impl) {}

BCODBCAgent::~BCODBCAgent()
{
    Disconnect();
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_impl;
}

BOOL BCODBCAgent::CreateAgentWindow()
{
    return CreateEx(0, AfxRegisterWndClass(0), "Kestrim Agent Window", 0, 0, 0, 0, 0, nullptr, nullptr);
}

// Opens the connection, prepares the fixed statements and binds them to Impl's buffers once, so
// that later requests just set values and execute. On a return of 0 the handles made so far stay
// allocated and the caller has to run Disconnect, as OnConnect does.
int BCODBCAgent::Connect(const char* connectString)
{
    Impl& d = *m_impl;
    if (!connectString || !d.connection.Connect(connectString))
        return 0;
    // Each request is one transaction of its own.
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(d.connection.Dbc(), SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        return 0;

    // The details leave out slot 0, because a read of one user looks him up by a UIN that is
    // already known.
    const std::vector<int> details = UserColumnSlots(1, BC_USER_COLUMN_COUNT);
    const std::vector<int> names = UserNameSlots(false);
    const std::vector<int> written = UserWrittenSlots();
    const std::string detailColumns = UserColumnList(details);

    std::string update = "update  kivusers_tb set ";
    // With two written columns a and b the text ends as "set a=?,b=? where uin= ?", which makes
    // the UIN marker 3.
    for (size_t i = 0; i < written.size(); ++i)
        update += std::string(i ? "," : "") + g_userColumns[written[i]].name + "=?";
    update += " where uin= ?";
    std::string insert = "insert into kivusers_tb (uin,password," + UserColumnList(written) + ",createdate)values(";
    // Three markers are added to the written columns, for the UIN, the password digest and the
    // creation time: two written columns give five markers.
    for (size_t i = 0; i < written.size() + 3; ++i)
        insert += i ? ",?" : "?";
    insert += ")";

    // The order of columns and markers in a text has to match the bindings below. The short select
    // spells out its four names, so UserNameSlots(false) must give those slots in that order.
    const std::string texts[S_SEARCH_FULL] = {
        "delete from kivusers_tb where uin = ?",
        "delete from kivmsgs_tb where touin = ?",
        update,
        insert,
        "insert into kivmsgs_tb (fromuin,touin,message_date,message_size,message_part,message_type,message_body)"
        "values(?,?,?,?,?,?,?)",
        "select uin from kivusers_tb",
        "insert into kivservermsg_tb (fromuin,message_date,message_type,message_cat,message_size,message_part,"
        "message_body)values(1,?,?,?,?,?,?)",
        "select message_date,message_type,message_cat,message_size,message_part,message_body from kivservermsg_tb "
        "where fromuin=1 order by message_date asc,message_part asc",
        "delete from kivservermsg_tb where message_date=? and fromuin=1",
        "delete from kivservermsg_tb where fromuin= ?",
        "select message from kivdisable_tb where uin= ?",
        "insert into kivdisable_tb (uin,message) values (?,?)",
        "update kivdisable_tb set message=? where uin= ?",
        "delete from kivdisable_tb where uin= ?",
        "select " + detailColumns + " from kivusers_tb where uin=?",
        "select nickname,firstname,lastname,email from kivusers_tb where uin=?",
        "select max(message_date) from kivmsgs_tb where touin=?",
        "select max(message_date) from kivservermsg_tb where fromuin=1",
        "update kivusers_tb set password=? where uin=?",
    };
    for (int s = 0; s < S_COUNT; ++s) {
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, d.connection.Dbc(), &d.statements[s]))) {
            d.statements[s] = SQL_NULL_HSTMT;
            return 0;
        }
        if (s < S_SEARCH_FULL && !Ok(SQLPrepare(d.statements[s], OdbcText(texts[s].c_str()), SQL_NTS))) {
            d.Discard(d.statements[s]);
            return 0;
        }
    }

    // After the first failed binding the remaining ones are skipped, so the one check at the end
    // covers them all.
    bool bound = d.BindColumnParam(d[S_DELETE_USER], 1, 0) && d.BindColumnParam(d[S_DELETE_MESSAGES], 1, 0);
    // The update: the written columns, then the UIN.
    for (size_t i = 0; bound && i < written.size(); ++i)
        bound = d.BindColumnParam(d[S_UPDATE_USER], SQLUSMALLINT(i + 1), written[i]);
    bound = bound && d.BindColumnParam(d[S_UPDATE_USER], SQLUSMALLINT(written.size() + 1), 0);
    // The insert: UIN, the password's digest, the written columns, the creation time.
    bound = bound && d.BindColumnParam(d[S_INSERT_USER], 1, 0)
            && Ok(SQLBindParameter(d[S_INSERT_USER], 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, KIV_PASSWORD_WIDTH, 0,
                                   d.digest, sizeof d.digest, &d.digestIndicator));
    // Markers 1 and 2 are taken, so column i goes to marker i + 3. Ten written columns would fill
    // markers 3 to 12, with the creation time at 13.
    for (size_t i = 0; bound && i < written.size(); ++i)
        bound = d.BindColumnParam(d[S_INSERT_USER], SQLUSMALLINT(i + 3), written[i]);
    bound = bound && d.BindInt(d[S_INSERT_USER], SQLUSMALLINT(written.size() + 3), &d.createdate);

    // Same order as the columns in the insert text. A swapped pair would raise no error, since all
    // six are integers, but would store values in the wrong columns.
    SQLINTEGER* offline[] = {&d.fromuin, &d.touin, &d.messageDate, &d.messageSize, &d.messagePart, &d.messageType};
    for (int i = 0; bound && i < 6; ++i)
        bound = d.BindInt(d[S_INSERT_OFFLINE], SQLUSMALLINT(i + 1), offline[i]);
    bound = bound && d.BindText(d[S_INSERT_OFFLINE], 7, d.messageBody, sizeof d.messageBody, nullptr);
    bound = bound && d.BindResult(d[S_SELECT_UINS], 1, 0);
    SQLINTEGER* server[] = {&d.messageDate, &d.messageType, &d.messageCat, &d.messageSize, &d.messagePart};
    for (int i = 0; bound && i < 5; ++i)
        bound = d.BindInt(d[S_INSERT_SERVER], SQLUSMALLINT(i + 1), server[i]);
    bound = bound && d.BindText(d[S_INSERT_SERVER], 6, d.messageBody, sizeof d.messageBody, nullptr);
    bound =
        bound && d.BindInt(d[S_DELETE_SERVER], 1, &d.messageDate) && d.BindColumnParam(d[S_DELETE_SERVER_FROM], 1, 0);
    bound =
        bound && d.BindColumnParam(d[S_SELECT_DISABLE], 1, 0)
        && Ok(SQLBindCol(d[S_SELECT_DISABLE], 1, SQL_C_CHAR, d.disableText, sizeof d.disableText, &d.disableIndicator))
        && d.BindColumnParam(d[S_INSERT_DISABLE], 1, 0)
        && d.BindText(d[S_INSERT_DISABLE], 2, d.disableText, sizeof d.disableText, &d.disableIndicator)
        && d.BindText(d[S_UPDATE_DISABLE], 1, d.disableText, sizeof d.disableText, &d.disableIndicator)
        && d.BindColumnParam(d[S_UPDATE_DISABLE], 2, 0) && d.BindColumnParam(d[S_DELETE_DISABLE], 1, 0);
    bound = bound && d.BindColumnParam(d[S_GET_USER], 1, 0) && d.BindResults(d[S_GET_USER], details)
            && d.BindColumnParam(d[S_GET_USER_SHORT], 1, 0) && d.BindResults(d[S_GET_USER_SHORT], names);
    bound = bound && d.BindInt(d[S_LATEST_OFFLINE], 1, &d.touin)
            && Ok(SQLBindCol(d[S_LATEST_OFFLINE], 1, SQL_C_SLONG, &d.latestDate, 0, &d.latestIndicator))
            && Ok(SQLBindCol(d[S_LATEST_SERVER], 1, SQL_C_SLONG, &d.latestDate, 0, &d.latestIndicator));
    bound = bound
            && Ok(SQLBindParameter(d[S_UPDATE_PASSWORD], 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                   KIV_PASSWORD_WIDTH, 0, d.digest, sizeof d.digest, &d.digestIndicator))
            && d.BindColumnParam(d[S_UPDATE_PASSWORD], 2, 0);
    if (!bound)
        return 0;
    // Set last, since the request handlers test this flag before they use the statements.
    m_connected = true;
    return 1;
}

// Copes with a half-finished connect and with a second call, such as the destructor's after
// OnQuit, because handles are nulled as they are freed. The open transaction is rolled back before
// the connection is closed, since ODBC refuses to disconnect while one is active.
void BCODBCAgent::Disconnect()
{
    Impl& d = *m_impl;
    for (SQLHSTMT& stmt : d.statements) {
        if (stmt != SQL_NULL_HSTMT && !SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, stmt)))
            d.Discard(stmt);
        stmt = SQL_NULL_HSTMT;
    }
    if (d.connection.Dbc() != SQL_NULL_HDBC)
        SQLEndTran(SQL_HANDLE_DBC, d.connection.Dbc(), SQL_ROLLBACK);
    d.connection.Disconnect();
    m_connected = false;
}

// Once the message is posted, an object carried in value belongs to the receiver. With no window,
// or when posting fails, no one would take it, so it goes to DeleteDatabaseReplyObject, which gets
// the code to tell what value holds.
void BCODBCAgent::Reply(UINT code, WPARAM sequence, LPARAM value)
{
    if (!m_replyWindow || !::IsWindow(m_replyWindow) || !::PostMessageA(m_replyWindow, code, sequence, value))
        DeleteDatabaseReplyObject(code, value);
}

// Ends the request's transaction: a commit on SQL_SUCCESS, a rollback on anything else,
// SQL_NO_DATA included. The commit's own result is returned, so a failed commit reaches the
// requester as a failure; after a rollback the original code is returned.
SQLRETURN BCODBCAgent::Finish(SQLRETURN rc)
{
    const SQLHDBC dbc = m_impl->connection.Dbc();
    if (Ok(rc))
        return SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    return rc;
}

// The request stays the sender's: results are written into it and it is not deleted here, so the
// sender must keep it alive until this returns.
LRESULT BCODBCAgent::OnConnect(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<BCDbConnectRequest*>(lParam);
    if (!request)
        return 0;
    m_replyWindow = request->replyWindow;
    if (!Connect(request->connectString.c_str())) {
        Disconnect();
        return 0;
    }
    // The row with UIN 0 holds the default disable text; OnDisableTextChanged writes the same row.
    if (m_impl->FetchDisableText(0)) {
        request->foundDisableText = true;
        request->defaultDisableText = m_impl->disableText;
    }
    Finish(SQL_SUCCESS);
    m_firstQuit = true;
    return 1;
}

LRESULT BCODBCAgent::OnQuit(WPARAM, LPARAM)
{
    // A successful connect sets m_firstQuit, so the first quit after it is just acknowledged. The
    // next one closes the connection and ends this thread's message loop.
    if (m_firstQuit) {
        m_firstQuit = false;
        return 1;
    }
    Disconnect();
    ::PostQuitMessage(0);
    return 1;
}

// Takes ownership of the record. The user row, password and disable text are written in one
// transaction: the first result that is not a success skips the later steps, makes Finish roll
// back, and is what the requester gets. SQL_NO_DATA here means that no user has this UIN.
LRESULT BCODBCAgent::OnUpdateUser(WPARAM sequence, LPARAM lParam)
{
    std::unique_ptr<BCUserRecord> record(reinterpret_cast<BCUserRecord*>(lParam));
    Impl& d = *m_impl;
    SQLRETURN rc = SQL_ERROR;
    if (m_connected && record && !FindOverlongUserField(*record)) {
        d.BindUserRecord(*record);
        rc = SQLExecute(d[S_UPDATE_USER]);
        if (!Ok(rc) && rc != SQL_NO_DATA)
            d.Discard(d[S_UPDATE_USER]);
        // A password typed for an existing user replaces the stored digest.
        if (Ok(rc) && record->password) {
            rc = MakePasswordDigest(record->password, d.digest, sizeof d.digest) ? SQLExecute(d[S_UPDATE_PASSWORD])
                                                                                 : SQL_ERROR;
            if (!Ok(rc))
                d.Discard(d[S_UPDATE_PASSWORD]);
        }
        if (Ok(rc)) {
            // The disable table keeps a row just for a disabled user with a text of his own.
            // Otherwise the row is deleted, and a row that was not there counts as success.
            if (record->disabled && record->disable_message) {
                rc = d.StoreDisableText(d.Uin(), record->disable_message);
            } else {
                d.Uin() = SQLINTEGER(record->uin);
                rc = DeleteResult(SQLExecute(d[S_DELETE_DISABLE]));
            }
        }
        rc = Finish(rc);
    }
    Reply(WM_DB_UPDATE_USER, sequence, rc);
    return 1;
}

LRESULT BCODBCAgent::OnInsertUser(WPARAM sequence, LPARAM lParam)
{
    std::unique_ptr<BCUserRecord> record(reinterpret_cast<BCUserRecord*>(lParam));
    Impl& d = *m_impl;
    SQLRETURN rc = SQL_ERROR;
    // Unlike an update, a new user needs a password. If it is missing, a field is too long or the
    // digest cannot be made, no statement runs and the reply carries SQL_ERROR.
    if (m_connected && record && record->password && !FindOverlongUserField(*record)
        && MakePasswordDigest(record->password, d.digest, sizeof d.digest)) {
        d.BindUserRecord(*record);
        d.createdate = SQLINTEGER(kivbase::BCDateTime().GetTime());
        rc = SQLExecute(d[S_INSERT_USER]);
        if (!Ok(rc))
            d.Discard(d[S_INSERT_USER]);
        if (Ok(rc) && record->disabled && record->disable_message)
            rc = d.StoreDisableText(SQLINTEGER(record->uin), record->disable_message);
        rc = Finish(rc);
    }
    Reply(WM_DB_INSERT_USER, sequence, rc);
    return 1;
}

// lParam is the UIN itself, not a pointer. The four deletes are bound to the same slot, so setting
// it once serves them all. A user who was not there counts as deleted. If one delete fails, the
// rest are skipped and the rollback restores what the earlier ones removed.
LRESULT BCODBCAgent::OnDeleteUser(WPARAM sequence, LPARAM uin)
{
    Impl& d = *m_impl;
    SQLRETURN rc = SQL_ERROR;
    if (m_connected) {
        d.Uin() = SQLINTEGER(uin);
        rc = DeleteResult(SQLExecute(d[S_DELETE_USER]));
        // His stored messages, the server messages he sent and his disable text go with him.
        for (Statement s : {S_DELETE_MESSAGES, S_DELETE_SERVER_FROM, S_DELETE_DISABLE})
            if (Ok(rc)) {
                rc = DeleteResult(SQLExecute(d[s]));
                if (!Ok(rc))
                    d.Discard(d[s]);
            }
        rc = Finish(rc);
    }
    if (Ok(rc))
        Reply(WM_DB_USER_DELETED, sequence, uin);
    else
        Reply(WM_DB_USER_NOT_DELETED, sequence, rc);
    return 1;
}

LRESULT BCODBCAgent::OnDeleteOfflineMessages(WPARAM sequence, LPARAM uin)
{
    SQLRETURN rc = SQL_ERROR;
    if (m_connected) {
        m_impl->Uin() = SQLINTEGER(uin);
        rc = Finish(DeleteResult(SQLExecute(m_impl->statements[S_DELETE_MESSAGES])));
    }
    Reply(WM_DB_DELETE_OFFLINE_MESSAGES, sequence, rc);
    return 1;
}

LRESULT BCODBCAgent::OnDeleteServerMessage(WPARAM sequence, LPARAM date)
{
    SQLRETURN rc = SQL_ERROR;
    if (m_connected) {
        m_impl->messageDate = SQLINTEGER(date);
        // The parts of a server message share one date, and OnStoreServerMessage gives each
        // message a date of its own, so the date is enough to remove a whole message.
        rc = Finish(DeleteResult(SQLExecute(m_impl->statements[S_DELETE_SERVER])));
    }
    Reply(WM_DB_DELETE_SERVER_MESSAGE, sequence, rc);
    return 1;
}

LRESULT BCODBCAgent::OnListUins(WPARAM sequence, LPARAM)
{
    Impl& d = *m_impl;
    std::unique_ptr<BCUinList> list;
    SQLRETURN rc = SQL_ERROR;
    if (m_connected) {
        list.reset(new BCUinList);
        rc = SQLExecute(d[S_SELECT_UINS]);
        // The loop ends with SQL_NO_DATA after the last row, which is the success value tested
        // below; an empty table thus gives an empty list. On another code the partial list is
        // freed with its unique_ptr.
        while (Ok(rc) && Ok(rc = SQLFetch(d[S_SELECT_UINS])))
            list->uins.Append(uint32_t(d.Uin()));
        SQLFreeStmt(d[S_SELECT_UINS], SQL_CLOSE);
        Finish(SQL_SUCCESS);
    }
    if (rc == SQL_NO_DATA)
        Reply(WM_DB_LIST_UINS, sequence, reinterpret_cast<LPARAM>(list.release()));
    else
        Reply(WM_DB_LIST_UINS_FAILED, sequence, 0);
    return 1;
}

// Serves both the full and the short read. The reply carries either the record, which then belongs
// to the receiver, or the UIN with a "missing" code, which also covers a failed read and no
// connection.
int BCODBCAgent::GetUser(WPARAM sequence, LPARAM uin, bool full)
{
    Impl& d = *m_impl;
    const Statement s = full ? S_GET_USER : S_GET_USER_SHORT;
    std::unique_ptr<BCUserRecord> record;
    if (m_connected) {
        d.Uin() = SQLINTEGER(uin);
        SQLRETURN rc = SQLExecute(d[s]);
        if (Ok(rc))
            rc = SQLFetch(d[s]);
        if (Ok(rc)) {
            record.reset(new BCUserRecord);
            d.FillRecord(*record, full ? UserColumnSlots(1, BC_USER_COLUMN_COUNT) : UserNameSlots(false));
            // The UIN is not among the selected columns, so it is taken from the request.
            record->SetUin(uint32_t(uin));
        } else if (rc != SQL_NO_DATA) {
            d.Discard(d[s]);
        }
        SQLFreeStmt(d[s], SQL_CLOSE);
        // Looked up after the cursor above is closed and the record is filled, because it reuses
        // the shared UIN slot and runs a statement of its own.
        if (record && full && record->disabled && d.FetchDisableText(SQLINTEGER(uin)))
            BCUserRecord::SetText(&record->disable_message, d.disableText);
        Finish(SQL_SUCCESS);
    }
    if (record)
        Reply(full ? WM_DB_GET_USER_FOUND : WM_DB_GET_USER_SHORT_FOUND, sequence,
              reinterpret_cast<LPARAM>(record.release()));
    else
        Reply(full ? WM_DB_GET_USER_MISSING : WM_DB_GET_USER_SHORT_MISSING, sequence, uin);
    return 1;
}

LRESULT BCODBCAgent::OnGetUser(WPARAM sequence, LPARAM uin) { return GetUser(sequence, uin, true); }
LRESULT BCODBCAgent::OnGetUserShort(WPARAM sequence, LPARAM uin) { return GetUser(sequence, uin, false); }

// Builds the select from the search terms, binds it for this one run and posts the users in
// batches, followed by WM_DB_SEARCH_DONE. Takes ownership of the search; a null one means no where
// clause, so all users are returned. Terms that cannot be turned into SQL give SQL_ERROR and no
// batches.
int BCODBCAgent::Search(WPARAM sequence, LPARAM lParam, bool full)
{
    std::unique_ptr<BCUserSearch> search(reinterpret_cast<BCUserSearch*>(lParam));
    Impl& d = *m_impl;
    const Statement s = full ? S_SEARCH_FULL : S_SEARCH_SHORT;
    const std::vector<int> slots = full ? UserColumnSlots(0, BC_USER_COLUMN_COUNT) : UserNameSlots(true);
    SQLRETURN rc = SQL_ERROR;
    if (m_connected) {
        BCSearchQuery query;
        query.text = "select " + UserColumnList(slots) + " from kivusers_tb ";
        const char* reason = nullptr;
        bool built = true;
        if (search) {
            query.text += " where ";
            built = AppendSearchTerms(search->terms, &query, &reason);
        }
        // Sized once and not grown afterwards: ODBC keeps pointers into this vector and into
        // query.params until the statement has been executed.
        std::vector<SQLLEN> textIndicators(query.params.size(), SQL_NTS);
        rc = built ? SQLPrepare(d[s], OdbcText(query.text.c_str()), SQL_NTS) : SQL_ERROR;
        for (size_t i = 0; Ok(rc) && i < query.params.size(); ++i) {
            BCSearchParam& p = query.params[i];
            // The column width is at least 1, since ODBC drivers may refuse a width of 0, while
            // the buffer length counts the NUL. "ann" gives width 3 and length 4, an empty text
            // width 1 and length 1.
            rc = p.isText ? SQLBindParameter(d[s], SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                             SQLULEN(std::max<size_t>(p.text.size(), 1)), 0, &p.text[0],
                                             SQLLEN(p.text.size() + 1), &textIndicators[i])
                          : SQLBindParameter(d[s], SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                             &p.number, 0, nullptr);
        }
        if (Ok(rc) && !d.BindResults(d[s], slots))
            rc = SQL_ERROR;
        if (Ok(rc))
            rc = SQLExecute(d[s]);
        std::unique_ptr<BCUserBatch> batch;
        while (Ok(rc) && Ok(rc = SQLFetch(d[s]))) {
            try {
                if (!batch)
                    batch.reset(new BCUserBatch);
                // Room is reserved first, so that push_back cannot throw after release() has given
                // up the record, which would then be lost.
                batch->records.reserve(BC_USER_BATCH_SIZE);
                std::unique_ptr<BCUserRecord> record(new BCUserRecord);
                d.FillRecord(*record, slots);
                if (full && record->disabled && d.FetchDisableText(SQLINTEGER(record->uin)))
                    BCUserRecord::SetText(&record->disable_message, d.disableText);
                batch->records.push_back(record.release());
            } catch (const std::bad_alloc&) {
                rc = kOutOfMemory;
                break;
            }
            // Posting a full batch empties the pointer, and the next row starts a new one. With a
            // batch size of 50, 120 users would go out as 50, 50 and, after the loop, 20. Rows
            // read before an error are sent too.
            if (batch->records.size() == BC_USER_BATCH_SIZE)
                Reply(WM_DB_SEARCH_FULL, sequence, reinterpret_cast<LPARAM>(batch.release()));
        }
        if (batch)
            Reply(WM_DB_SEARCH_FULL, sequence, reinterpret_cast<LPARAM>(batch.release()));
        if (rc != SQL_NO_DATA && rc != kOutOfMemory)
            d.Discard(d[s]);
        // The parameters point into this function's query, which is about to go, and the next
        // search may have other terms, so both kinds of binding are dropped along with the cursor.
        SQLFreeStmt(d[s], SQL_CLOSE);
        SQLFreeStmt(d[s], SQL_UNBIND);
        SQLFreeStmt(d[s], SQL_RESET_PARAMS);
        Finish(SQL_SUCCESS);
    }
    // Posted after the batches to the same window, so it arrives last. A search that ran to its
    // end reports SQL_NO_DATA here, not SQL_SUCCESS, even when it found no one.
    Reply(WM_DB_SEARCH_DONE, sequence, rc);
    return 1;
}

LRESULT BCODBCAgent::OnSearchFull(WPARAM sequence, LPARAM search) { return Search(sequence, search, true); }
LRESULT BCODBCAgent::OnSearchShort(WPARAM sequence, LPARAM search) { return Search(sequence, search, false); }

// Takes ownership of the request. Reading the latest date and inserting the parts share one
// transaction, so a failure in either leaves nothing stored.
LRESULT BCODBCAgent::OnStoreOfflineMessage(WPARAM sequence, LPARAM lParam)
{
    std::unique_ptr<BCOfflineMessageRequest> request(reinterpret_cast<BCOfflineMessageRequest*>(lParam));
    Impl& d = *m_impl;
    SQLRETURN rc = SQL_ERROR;
    if (m_connected && request) {
        d.fromuin = kAdminUin;
        d.touin = SQLINTEGER(request->uin);
        d.messageType = kOfflineMessageType;
        // The server tells a user's messages apart by date: a later one for each.
        SQLINTEGER latest = 0;
        rc = d.Latest(S_LATEST_OFFLINE, &latest);
        if (Ok(rc)) {
            // The message's own date is used unless it is not later than the latest one stored.
            // With 1000 stored, a date of 1000 or 990 becomes 1001, while 1200 stays 1200.
            d.messageDate = std::max(SQLINTEGER(request->date.GetTime()), latest + 1);
            rc = d.InsertParts(S_INSERT_OFFLINE,
                               BuildOfflineStoredText(request->senderEmail.c_str(), request->text.c_str()));
        }
        rc = Finish(rc);
    }
    Reply(WM_DB_STORE_OFFLINE_MESSAGE, sequence, rc);
    return 1;
}

// Works like OnStoreOfflineMessage, but on success the message itself goes back to the requester,
// who then owns it. On failure it is deleted here and the reply carries the result code.
LRESULT BCODBCAgent::OnStoreServerMessage(WPARAM sequence, LPARAM lParam)
{
    std::unique_ptr<BCServerMessage> message(reinterpret_cast<BCServerMessage*>(lParam));
    Impl& d = *m_impl;
    SQLRETURN rc = SQL_ERROR;
    if (m_connected && message) {
        d.messageType = BC_SERVER_MESSAGE_WIRE_TYPE;
        d.messageCat = SQLINTEGER(message->category);
        SQLINTEGER latest = 0;
        rc = d.Latest(S_LATEST_SERVER, &latest);
        if (Ok(rc)) {
            d.messageDate = std::max(SQLINTEGER(message->date.GetTime()), latest + 1);
            rc = d.InsertParts(S_INSERT_SERVER, message->Text(message->senderEmail.c_str(), '3'));
        }
        rc = Finish(rc);
        // The stored date may be later than the one that came in. OnDeleteServerMessage finds a
        // message by its date, so the requester needs the date that is in the table.
        if (Ok(rc))
            message->date.SetTime(uint32_t(d.messageDate));
    }
    if (Ok(rc))
        Reply(WM_DB_SERVER_MESSAGE_STORED, sequence, reinterpret_cast<LPARAM>(message.release()));
    else
        Reply(WM_DB_SERVER_MESSAGE_FAILED, sequence, rc);
    return 1;
}

// Stores the default disable text under UIN 0. The text stays the sender's, and the result is the
// return value instead of a posted reply, so the sender must wait for it. A text of 449 characters
// still fits; one of 450 is refused, not cut.
LRESULT BCODBCAgent::OnDisableTextChanged(WPARAM, LPARAM lParam)
{
    const auto* text = reinterpret_cast<const std::string*>(lParam);
    if (!m_connected || !text || text->size() >= kDisableTextSize)
        return SQL_ERROR;
    return Finish(m_impl->StoreDisableText(0, *text));
}
