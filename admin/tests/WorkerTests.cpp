// The database worker on SQLite and PostgreSQL: users, disable texts,
// deletes, NULLs, searches, texts in parts, server messages, and the
// request protocol (stale replies, stop, failed connect, a window gone).
#include "AdminState.h"
#include "BCOfflineMessageRequest.h"
#include "BCSearchCriteria.h"
#include "BCServerMessage.h"
#include "BCUserRecord.h"
#include "PasswordDigest.h"
#include "StoredText.h"
#include "TestSql.h"
#include "WorkerRig.h"
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Each test gets its own rig, and with it its own database, windows and running worker, once per
// database kind. The helpers post a request, register the page as its requester and pump until the
// reply comes, so a test reads as a row of finished requests.
class Worker : public testing::TestWithParam<TestDbKind> {
protected:
    void SetUp() override
    {
        KIV_REQUIRE_DATABASE(m_rig.Database());
        std::string problem;
        ASSERT_TRUE(m_rig.Prepare(&problem)) << problem;
        // Admin() is shared by the whole process, and the server message test sets an address in
        // it, so each test starts with none.
        BCUserRecord::SetText(&Admin().adminSettings.adminEmail, nullptr);
    }

    long Count(const std::string& sql) { return QueryNumber(m_rig.sql, sql); }
    // The assert leaves Exec only; the calling test goes on after a failure, marked as failed.
    void Exec(const std::string& sql) { ASSERT_EQ(ExecuteDirect(m_rig.sql, sql), 1) << sql; }

    // The code of a request's one reply.
    LPARAM Code(UINT code, uint32_t sequence)
    {
        // Waits by code and then checks the sequence, so a late reply to an older request fails
        // here instead of passing for this one. After a timeout the value is 0, which for many
        // requests means success, but the expectation has failed the test by then.
        BCReceivedReply reply{};
        EXPECT_NE(sequence, 0u);
        EXPECT_TRUE(m_rig.WaitFor(code, &reply)) << "no reply " << code;
        EXPECT_EQ(reply.sequence, sequence);
        return reply.value;
    }

    // The password is there because an insert without one is refused. In an update it counts as
    // typed, so a test that must keep the digest builds its record another way.
    std::unique_ptr<BCUserRecord> NewUser(uint32_t uin, const char* nickname)
    {
        std::unique_ptr<BCUserRecord> user(new BCUserRecord(uin));
        BCUserRecord::SetText(&user->password, "secret1");
        BCUserRecord::SetText(&user->nickname, nickname);
        return user;
    }

    LPARAM Insert(std::unique_ptr<BCUserRecord> user)
    {
        // The record is handed over with release, so the test may not touch it again.
        return Code(WM_DB_INSERT_USER, m_rig.AsPage(DatabaseClient().PostInsertUser(user.release())));
    }

    LPARAM Update(std::unique_ptr<BCUserRecord> user)
    {
        return Code(WM_DB_UPDATE_USER, m_rig.AsPage(DatabaseClient().PostUpdateUser(user.release())));
    }

    // The full record of the UIN, or null when the worker found none.
    std::unique_ptr<BCUserRecord> Get(uint32_t uin, bool full = true)
    {
        // Waits by sequence, since found and missing come back under different codes.
        const uint32_t sequence = m_rig.AsPage(DatabaseClient().PostGetUser(uin, !full));
        BCReceivedReply reply{};
        if (!m_rig.WaitForSequence(sequence, &reply))
            return nullptr;
        // The value depends on the code: found carries a record that the caller now owns, missing
        // carries the UIN itself.
        if (reply.code == (full ? WM_DB_GET_USER_FOUND : WM_DB_GET_USER_SHORT_FOUND))
            return std::unique_ptr<BCUserRecord>(reinterpret_cast<BCUserRecord*>(reply.value));
        EXPECT_EQ(reply.code, full ? WM_DB_GET_USER_MISSING : WM_DB_GET_USER_SHORT_MISSING);
        EXPECT_EQ(reply.value, LPARAM(uin));
        return nullptr;
    }

    // The UINs a search finds, in the order they came; the code of its end.
    std::vector<uint32_t> Search(BCUserSearch* search, LPARAM* end = nullptr, int* batches = nullptr)
    {
        // A null search asks for all users. The batches arrive before the end message and stay in
        // the kept replies, because WaitFor takes out only the end.
        const uint32_t sequence = m_rig.AsPage(DatabaseClient().PostSearch(true, search));
        BCReceivedReply done{};
        EXPECT_TRUE(m_rig.WaitFor(WM_DB_SEARCH_DONE, &done));
        EXPECT_EQ(done.sequence, sequence);
        if (end)
            *end = done.value;
        std::vector<uint32_t> found;
        int count = 0;
        for (const BCReceivedReply& r : m_rig.Received())
            if (r.code == WM_DB_SEARCH_FULL) {
                ++count;
                std::unique_ptr<BCUserBatch> batch(reinterpret_cast<BCUserBatch*>(r.value));
                EXPECT_LE(batch->records.size(), BC_USER_BATCH_SIZE);
                for (BCUserRecord* record : batch->records)
                    found.push_back(record->uin);
            }
        // The batches were deleted above, so their entries have to go as well; the rig's
        // destructor would otherwise delete the same objects again.
        m_rig.Received().clear();
        if (batches)
            *batches = count;
        return found;
    }

    WorkerRig m_rig{GetParam()};
};

BCSearchTerm Term(uint8_t join, uint16_t column, uint8_t op, const char* text, int32_t number = 0)
{
    return BCSearchTerm{join, column, op, text, number};
}

BCUserSearch* Criteria(std::vector<BCSearchTerm> terms)
{
    auto* search = new BCUserSearch;
    search->terms = std::move(terms);
    return search;
}

// The same numbers serve as field and op in the dialog's criteria: field 4 with op 2 there is
// COL_EMAIL with OP_IS here.
enum : uint16_t { COL_UIN = 0, COL_NICK = 1, COL_EMAIL = 4, COL_AGE = 5, COL_DEPARTMENT = 11 };
enum : uint8_t { OP_CONTAINS = 0, OP_NOT_CONTAINS = 1, OP_IS = 2, OP_ISNT = 3, OP_BEGINS = 4, OP_ENDS = 5 };

} // namespace

TEST_P(Worker, InsertGetAndUpdateKeepThePasswordDigest)
{
    auto user = NewUser(2101, "Rocky");
    BCUserRecord::SetText(&user->email, "rocky@example");
    BCUserRecord::SetText(&user->notes, std::string(470, 'n').c_str());
    user->age = 33;
    user->business_zip = 0xFFFFFFFF; // Kestrim's empty number
    user->home_country = 0xFFFF;
    user->business_department = 4;
    ASSERT_EQ(Insert(std::move(user)), 0);

    // The digest is read with SQL because Get leaves the password null. It is checked with
    // VerifyPasswordDigest, as the column holds a digest and not the typed text.
    const std::string digest = QueryText(m_rig.sql, "select password from kivusers_tb where uin = 2101");
    EXPECT_EQ(VerifyPasswordDigest("secret1", digest.c_str()), 1) << digest;
    EXPECT_GT(Count("select createdate from kivusers_tb where uin = 2101"), 1600000000);

    auto got = Get(2101);
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->uin_text, "2101");
    EXPECT_STREQ(got->nickname, "Rocky");
    EXPECT_STREQ(got->email, "rocky@example");
    EXPECT_EQ(std::string(got->notes), std::string(470, 'n'));
    EXPECT_EQ(got->age, 33);
    EXPECT_EQ(got->business_zip, 0xFFFFFFFFu);
    EXPECT_EQ(got->home_country, 0xFFFF);
    EXPECT_EQ(got->business_department, 4u);
    EXPECT_EQ(got->password, nullptr); // never read back

    // An update changes the fields; the stored digest stays unless a password was typed.
    std::unique_ptr<BCUserRecord> changed(new BCUserRecord(*got, true));
    BCUserRecord::SetText(&changed->nickname, "Rock'n Roll");
    ASSERT_EQ(Update(std::move(changed)), 0);
    EXPECT_EQ(QueryText(m_rig.sql, "select nickname from kivusers_tb where uin = 2101"), "Rock'n Roll");
    // The loaded record has no password, so the update brought none. The stored text itself is
    // compared, so a digest written anew in another form would show.
    EXPECT_EQ(QueryText(m_rig.sql, "select password from kivusers_tb where uin = 2101"), digest);
    std::unique_ptr<BCUserRecord> typed(new BCUserRecord(*got, true));
    BCUserRecord::SetText(&typed->nickname, "Rock'n Roll");
    BCUserRecord::SetText(&typed->password, "typed");
    ASSERT_EQ(Update(std::move(typed)), 0);
    const std::string retyped = QueryText(m_rig.sql, "select password from kivusers_tb where uin = 2101");
    EXPECT_EQ(VerifyPasswordDigest("typed", retyped.c_str()), 1) << retyped;

    auto shortForm = Get(2101, false);
    ASSERT_TRUE(shortForm);
    EXPECT_STREQ(shortForm->nickname, "Rock'n Roll");
    // Null means the short form did not load the field; the full form gives an empty text even for
    // a NULL column, as the NULL test shows for the nickname.
    EXPECT_EQ(shortForm->notes, nullptr);
}

TEST_P(Worker, RefusedWritesChangeNothing)
{
    struct Case {
        const char* what;
        uint32_t uin;
        const char* nickname;
        bool update;
    };
    ASSERT_EQ(Insert(NewUser(2102, "Here")), 0);
    // The long nickname has 21 characters and the column takes 20. SQLite does not enforce a
    // declared varchar length, so the refusal there cannot be left to the column type.
    const Case cases[] = {
        {"update of a missing user", 9999, "Nobody", true},
        {"nickname over its column", 2102, "123456789012345678901", true},
        {"insert of a UIN in use", 2102, "Twice", false},
        {"new nickname over its column", 2103, "123456789012345678901", false},
    };
    for (const Case& c : cases) {
        auto user = NewUser(c.uin, c.nickname);
        const LPARAM code = c.update ? Update(std::move(user)) : Insert(std::move(user));
        EXPECT_NE(code, 0) << c.what;
    }
    EXPECT_EQ(Count("select count(*) from kivusers_tb"), 1);
    EXPECT_EQ(QueryText(m_rig.sql, "select nickname from kivusers_tb where uin = 2102"), "Here");
    // A user without a password is not made.
    auto none = NewUser(2104, "NoPassword");
    BCUserRecord::SetText(&none->password, nullptr);
    EXPECT_NE(Insert(std::move(none)), 0);
    EXPECT_EQ(Count("select count(*) from kivusers_tb where uin = 2104"), 0);
}

TEST_P(Worker, DisableRowsFollowTheUser)
{
    auto user = NewUser(2201, "Gone");
    user->disabled = 1; // no own text: the default applies
    ASSERT_EQ(Insert(std::move(user)), 0);
    EXPECT_EQ(Count("select count(*) from kivdisable_tb"), 0);

    // The first pass makes the row and the second replaces its text; a count of 1 after both shows
    // that no second row was added.
    for (const char* text : {"bye", "bye again"}) {
        auto changed = NewUser(2201, "Gone");
        changed->disabled = 1;
        BCUserRecord::SetText(&changed->disable_message, text);
        ASSERT_EQ(Update(std::move(changed)), 0);
        EXPECT_EQ(QueryText(m_rig.sql, "select message from kivdisable_tb where uin = 2201"), text);
        EXPECT_EQ(Count("select count(*) from kivdisable_tb"), 1);
    }
    auto got = Get(2201);
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->disable_message, "bye again");

    auto enabled = NewUser(2201, "Back");
    // The text is still set but disabled is not, so the flag alone decides and the row must go.
    BCUserRecord::SetText(&enabled->disable_message, "bye again");
    ASSERT_EQ(Update(std::move(enabled)), 0);
    EXPECT_EQ(Count("select count(*) from kivdisable_tb"), 0);

    // The default text: inserted, then updated, and loaded at the next connect.
    EXPECT_EQ(DatabaseClient().NotifyDisableTextChanged("first"), 0);
    EXPECT_EQ(DatabaseClient().NotifyDisableTextChanged("second"), 0);
    EXPECT_EQ(Count("select count(*) from kivdisable_tb where uin = 0"), 1);
    EXPECT_EQ(QueryText(m_rig.sql, "select message from kivdisable_tb where uin = 0"), "second");
    // A different text is put in memory first, so that finding "second" after the restart proves
    // it was read from the database.
    BCUserRecord::SetText(&Admin().adminSettings.disableMessage, "from the registry");
    DatabaseClient().Stop();
    ASSERT_EQ(DatabaseClient().Start(m_rig.Main(), m_rig.ConnectString().c_str()), 1);
    EXPECT_STREQ(Admin().adminSettings.disableMessage, "second");
    // 450 characters are refused for a disable text, where an offline message of that stored
    // length is split into two parts.
    EXPECT_NE(DatabaseClient().NotifyDisableTextChanged(std::string(450, 'x').c_str()), 0);
}

TEST_P(Worker, DeleteTakesTheUsersRowsAndAMissingUserStillSucceeds)
{
    ASSERT_EQ(Insert(NewUser(2301, "Leaving")), 0);
    ASSERT_EQ(Insert(NewUser(2302, "Staying")), 0);
    for (uint32_t uin : {2301u, 2301u, 2302u})
        ASSERT_EQ(Code(WM_DB_STORE_OFFLINE_MESSAGE,
                       m_rig.AsPage(DatabaseClient().PostStoreOfflineMessage(new BCOfflineMessageRequest(uin, "hi")))),
                  0);
    Exec("insert into kivdisable_tb (uin, message) values (2301, 'x')");
    Exec("insert into kivservermsg_tb (fromuin, message_date, message_cat, message_size, message_part, "
         "message_type, message_body) values (2301, 5, 0, 1, 0, 20, 'his')");

    // The second 2301 is gone already and 4444 never existed. Each reply carries the UIN rather
    // than a result code, so the value to compare is not 0 as it is for an insert.
    for (uint32_t uin : {2301u, 2301u, 4444u})
        EXPECT_EQ(Code(WM_DB_USER_DELETED, m_rig.AsPage(DatabaseClient().PostDeleteUser(uin))), LPARAM(uin));
    EXPECT_EQ(Count("select count(*) from kivusers_tb"), 1);
    EXPECT_EQ(Count("select count(*) from kivmsgs_tb where touin = 2301"), 0);
    EXPECT_EQ(Count("select count(*) from kivmsgs_tb where touin = 2302"), 1);
    EXPECT_EQ(Count("select count(*) from kivdisable_tb"), 0);
    EXPECT_EQ(Count("select count(*) from kivservermsg_tb"), 0);
    EXPECT_FALSE(Get(2301));

    EXPECT_EQ(Code(WM_DB_DELETE_OFFLINE_MESSAGES, m_rig.AsPage(DatabaseClient().PostDeleteOfflineMessages(2302))), 0);
    EXPECT_EQ(Count("select count(*) from kivmsgs_tb"), 0);
}

TEST_P(Worker, NullColumnsReadAsZeroOrEmpty)
{
    // As the server's set-up tool leaves a user: most columns NULL.
    Exec("insert into kivusers_tb (uin) values (3001)");
    auto got = Get(3001);
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->nickname, "");
    EXPECT_STREQ(got->business_web, "");
    EXPECT_EQ(got->age, 0);
    EXPECT_EQ(got->business_zip, 0u);
    EXPECT_EQ(got->disabled, 0u);
    EXPECT_EQ(got->lastlogin.GetTime(), 0u);
    EXPECT_FALSE(Get(3002));
    EXPECT_FALSE(Get(3002, false));

    BCReceivedReply list{};
    const uint32_t sequence = m_rig.AsPage(DatabaseClient().PostListUins());
    ASSERT_TRUE(m_rig.WaitFor(WM_DB_LIST_UINS, &list));
    EXPECT_EQ(list.sequence, sequence);
    auto* uins = reinterpret_cast<BCUinList*>(list.value);
    ASSERT_EQ(uins->uins.GetCount(), 1);
    EXPECT_EQ(uins->uins[0], 3001u);
    // WaitFor took the reply out of the kept ones, so the rig no longer deletes the list.
    delete uins;
}

TEST_P(Worker, SearchesBindEveryValue)
{
    LPARAM end = 0;
    // On the empty table a null search sends no record and still ends with SQL_NO_DATA, the normal
    // end that the cases below compare with.
    EXPECT_TRUE(Search(nullptr, &end).empty());
    EXPECT_EQ(end, SQL_NO_DATA);

    struct Row {
        uint32_t uin;
        const char* nickname; // null for NULL
        const char* email;
        int age;
    };
    const Row rows[] = {
        {1005, "Rock'n Roll", "a@x", 20},
        {1006, "O'Brien", nullptr, 30},
        {1007, "50%", "b@y", 40},
        {1008, "a_b", "x", 0},
        {1009, "x;--", "c@x", 50},
        {1010, "back\\slash", "d", 60},
        {1011, "\xFF", nullptr, 70},
        {1012, nullptr, "e@z", 80},
        {1013, "axb", "X", 90},
        {1014, nullptr, "x", 15}, // what an unbracketed null alternative would wrongly find
    };
    for (const Row& r : rows) {
        // The rows go in through bound values too, so quotes, the backslash and byte 0xFF need no
        // escaping. ODBC keeps the addresses given here and reads them at SQLExecute, so the
        // variables must live until then.
        OdbcStatement insert(m_rig.sql);
        SQLINTEGER uin = SQLINTEGER(r.uin), age = r.age;
        SQLLEN nickLength = r.nickname ? SQL_NTS : SQL_NULL_DATA, emailLength = r.email ? SQL_NTS : SQL_NULL_DATA;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(
            insert, OdbcText("insert into kivusers_tb (uin,nickname,email,age) values (?,?,?,?)"), SQL_NTS)));
        SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &uin, 0, nullptr);
        SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                         const_cast<char*>(r.nickname ? r.nickname : ""), 0, &nickLength);
        SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 60, 0,
                         const_cast<char*>(r.email ? r.email : ""), 0, &emailLength);
        SQLBindParameter(insert, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &age, 0, nullptr);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(insert))) << insert.LastError();
    }

    struct Case {
        const char* what;
        std::vector<BCSearchTerm> terms;
        std::set<uint32_t> expected;
    };
    // Contains, Begins and Ends are patterns, Is compares plainly. Ends with % becomes a pattern
    // that fits any nickname, so just the NULL ones, 1012 and 1014, stay out. Begins with a_b also
    // finds axb, since _ stands for any one character, while Is finds 1008 alone. In the Or case
    // the e-mails x and X drop 1008, 1013 and 1014, and the NULL e-mails of 1006 and 1011 count as
    // not x. O'Brien is missing from the o case because letter case is ignored.
    const Case cases[] = {
        {"Rock'n Roll contains", {Term(0, COL_NICK, OP_CONTAINS, "Rock'n Roll")}, {1005}},
        {"a quote", {Term(0, COL_NICK, OP_CONTAINS, "'")}, {1005, 1006}},
        {"% is a pattern", {Term(0, COL_NICK, OP_ENDS, "%")}, {1005, 1006, 1007, 1008, 1009, 1010, 1011, 1013}},
        {"_ is a pattern", {Term(0, COL_NICK, OP_IS, "a_b")}, {1008}},
        {"a_b like", {Term(0, COL_NICK, OP_BEGINS, "a_b")}, {1008, 1013}},
        {"semicolon and comment", {Term(0, COL_NICK, OP_IS, "x;--")}, {1009}},
        {"backslash", {Term(0, COL_NICK, OP_IS, "back\\slash")}, {1010}},
        {"byte 0xFF", {Term(0, COL_NICK, OP_IS, "\xFF")}, {1011}},
        {"UIN 1005 Or Email Isn't x",
         {Term(0, COL_UIN, OP_IS, "1005"), Term(BC_SEARCH_OR, COL_EMAIL, OP_ISNT, "x")},
         {1005, 1006, 1007, 1009, 1010, 1011, 1012}},
        {"Doesn't Contain keeps NULLs",
         {Term(0, COL_NICK, OP_NOT_CONTAINS, "o")},
         {1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014}},
        {"Age", {Term(0, COL_AGE, OP_IS, "40")}, {1007}},
        {"a hostile number is refused", {Term(0, COL_AGE, OP_IS, "1 or 1=1")}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> found = Search(Criteria(c.terms), &end);
        EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()), c.expected) << c.what;
        // The set hides repeats, so the size is compared as well: a user found twice fails here.
        EXPECT_EQ(found.size(), c.expected.size()) << c.what;
        // The word "refused" in a case's name selects the expected end, so take care when naming
        // or renaming a case.
        if (std::string(c.what).find("refused") != std::string::npos)
            EXPECT_NE(end, SQL_NO_DATA) << c.what;
        else
            EXPECT_EQ(end, SQL_NO_DATA) << c.what;
    }

    // Mixed And/Or with NULLs group as written, against the query the
    // administrator means.
    const std::vector<BCSearchTerm> mixed = {Term(0, COL_EMAIL, OP_ISNT, "x"),
                                             Term(BC_SEARCH_AND, COL_NICK, OP_NOT_CONTAINS, "a"),
                                             Term(BC_SEARCH_OR, COL_UIN, OP_IS, "1008")};
    // And binds tighter than Or. 1008 fails on both e-mail and nickname and comes in through its
    // UIN; 1010 is out because its nickname contains an a; 1012 is in because its nickname is
    // NULL; 1014 is out because its e-mail is x, although its nickname is NULL too.
    std::set<uint32_t> reference;
    {
        OdbcStatement ref(m_rig.sql);
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLExecDirect(ref,
                          OdbcText("select uin from kivusers_tb where ((lower(email) <> 'x' or email is null) and "
                                   "(lower(nickname) not like '%a%' or nickname is null)) or uin = 1008"),
                          SQL_NTS)));
        SQLINTEGER uin = 0;
        SQLBindCol(ref, 1, SQL_C_SLONG, &uin, 0, nullptr);
        while (SQL_SUCCEEDED(SQLFetch(ref)))
            reference.insert(uint32_t(uin));
    }
    const std::vector<uint32_t> found = Search(Criteria(mixed));
    EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()), reference);
    // The fixed set checks the reference query as well, since two queries wrong in the same way
    // would agree with each other.
    EXPECT_EQ(reference, (std::set<uint32_t>{1005, 1006, 1007, 1008, 1009, 1011, 1012}));
}

TEST_P(Worker, CriteriaOfTheDialogFindTheirUsers)
{
    // Sixty quotes are as long as the e-mail size bound in the search test allows; doubling them
    // for SQL text would give 120.
    const std::string quotes(60, '\'');
    auto quoted = NewUser(2801, "Plain");
    BCUserRecord::SetText(&quoted->email, quotes.c_str());
    ASSERT_EQ(Insert(std::move(quoted)), 0);
    auto rock = NewUser(2802, "Rock'n Roll");
    rock->business_department = 3;
    ASSERT_EQ(Insert(std::move(rock)), 0);
    ASSERT_EQ(Insert(NewUser(2803, "Other")), 0);

    BCSearchCriteria email;
    email.field = 4;
    email.op = 2;
    email.text = quotes;
    email.hasText = true;
    std::string reason;
    EXPECT_EQ(Search(BuildUserSearch({email}, &reason)), std::vector<uint32_t>{2801});

    BCSearchCriteria department;
    department.field = 11;
    department.joiner = 1;
    // A department is matched by number and needs no text. The joiner sits on the second criterion
    // and ties it to the one before.
    department.number = 3;
    // Copied from email to keep hasText. The upper case text has to find Rock'n Roll.
    BCSearchCriteria nick = email;
    nick.field = 1;
    nick.op = 0;
    nick.text = "ROCK'N";
    EXPECT_EQ(Search(BuildUserSearch({nick, department}, &reason)), std::vector<uint32_t>{2802});
}

TEST_P(Worker, AllUsersComeInBatches)
{
    OdbcStatement insert(m_rig.sql);
    SQLINTEGER uin = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(insert, OdbcText("insert into kivusers_tb (uin) values (?)"), SQL_NTS)));
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &uin, 0, nullptr);
    // The loop counter is itself the bound parameter, so each SQLExecute sends its current value.
    for (uin = 5000; uin < 5450; ++uin)
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(insert)));
    int batches = 0;
    const std::vector<uint32_t> found = Search(nullptr, nullptr, &batches);
    EXPECT_EQ(found.size(), 450u);
    // With batches filled before they are sent, 450 users make 3 for a batch size from 150 to 224;
    // another size needs another count here.
    EXPECT_EQ(batches, 3);
    EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()).size(), 450u);
}

TEST_P(Worker, OfflineTextsInPartsAndOneDatePerMessage)
{
    const std::string prefix = BuildOfflineStoredText(nullptr, "");
    ASSERT_EQ(prefix.size(), 15u);
    struct Case {
        size_t stored;
        long parts;
    };
    // The lengths include the 15 characters of the prefix, so 449 stored means a text of 434. The
    // expected counts follow stored / 450 + 1 in whole numbers: 449 gives 1, 450 gives 2 and 900
    // gives 3.
    const Case cases[] = {{449, 1}, {450, 2}, {900, 3}};
    uint32_t uin = 2401;
    for (const Case& c : cases) {
        const std::string text(c.stored - prefix.size(), 't');
        ASSERT_EQ(Code(WM_DB_STORE_OFFLINE_MESSAGE, m_rig.AsPage(DatabaseClient().PostStoreOfflineMessage(
                                                        new BCOfflineMessageRequest(uin, text.c_str())))),
                  0);
        const std::string where = " from kivmsgs_tb where touin = " + std::to_string(uin);
        EXPECT_EQ(Count("select count(*)" + where), c.parts) << c.stored;
        EXPECT_EQ(Count("select min(message_size)" + where), c.parts);
        // message_size holds the number of parts, while message_part counts from 0, so three parts
        // end with 2.
        EXPECT_EQ(Count("select max(message_part)" + where), c.parts - 1);
        EXPECT_EQ(Count("select min(fromuin)" + where + " and message_type = 9"), 1);
        std::string joined;
        for (long part = 0; part < c.parts; ++part) {
            std::string body =
                QueryText(m_rig.sql, "select message_body" + where + " and message_part = " + std::to_string(part));
            // A part may hold NULL for an empty body; QueryText gives that as a word that must not
            // end up in the joined text.
            joined += body == "<null>" ? "" : body;
        }
        EXPECT_EQ(joined, prefix + text);
        ++uin;
    }
    // Two messages to one user within a second get dates apart.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Code(WM_DB_STORE_OFFLINE_MESSAGE,
                       m_rig.AsPage(DatabaseClient().PostStoreOfflineMessage(new BCOfflineMessageRequest(2501, "x")))),
                  0);
    EXPECT_EQ(Count("select count(distinct message_date) from kivmsgs_tb where touin = 2501"), 2);
}

TEST_P(Worker, AFailingPartLeavesNoOtherPart)
{
    if (GetParam() == TestDbKind::SQLite)
        Exec("create trigger kiv_refuse_part before insert on kivmsgs_tb when new.message_part = 1 "
             "begin select raise(abort, 'refused'); end");
    else {
        Exec("create function kiv_refuse_part() returns trigger as $$ begin if new.message_part = 1 then "
             "raise exception 'refused'; end if; return new; end $$ language plpgsql");
        Exec("create trigger kiv_refuse_part before insert on kivmsgs_tb for each row execute procedure "
             "kiv_refuse_part()");
    }
    // 600 characters and the prefix of 15 make two parts. The trigger lets part 0 through and
    // refuses part 1, so a count of 0 shows that part 0 does not stay behind alone.
    const std::string text(600, 'p');
    EXPECT_NE(Code(WM_DB_STORE_OFFLINE_MESSAGE, m_rig.AsPage(DatabaseClient().PostStoreOfflineMessage(
                                                    new BCOfflineMessageRequest(2601, text.c_str())))),
              0);
    EXPECT_EQ(Count("select count(*) from kivmsgs_tb"), 0);
    // The worker goes on with the next request.
    EXPECT_EQ(Code(WM_DB_STORE_OFFLINE_MESSAGE,
                   m_rig.AsPage(DatabaseClient().PostStoreOfflineMessage(new BCOfflineMessageRequest(2601, "short")))),
              0);
    EXPECT_EQ(Count("select count(*) from kivmsgs_tb"), 1);
}

TEST_P(Worker, ServerMessagesStoredAndDeletedByDate)
{
    BCUserRecord::SetText(&Admin().adminSettings.adminEmail, "admin@example");
    uint32_t dates[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto* message =
            new BCServerMessage(BC_SERVER_MESSAGE_OFFLINE, 3, "Subject", std::string(500, 'b').c_str(), "", "");
        const uint32_t sequence = m_rig.AsPage(DatabaseClient().PostStoreServerMessage(message));
        std::unique_ptr<BCServerMessage> stored(
            reinterpret_cast<BCServerMessage*>(Code(WM_DB_SERVER_MESSAGE_STORED, sequence)));
        ASSERT_TRUE(stored);
        dates[i] = stored->date.GetTime();
    }
    // The dates differ even when both messages are stored within one second, which keeps a delete
    // by date from taking the other message too.
    EXPECT_GT(dates[1], dates[0]);
    const std::string first = " from kivservermsg_tb where message_date = " + std::to_string(dates[0]);
    EXPECT_EQ(Count("select count(*)" + first), 2);
    EXPECT_EQ(Count("select min(message_type)" + first), 20);
    EXPECT_EQ(Count("select min(message_cat)" + first), 3);
    EXPECT_EQ(Count("select min(fromuin)" + first), 1);
    const std::string sender = AdminSenderFields("admin@example", '3');
    EXPECT_EQ(
        QueryText(m_rig.sql, "select message_body" + first + " and message_part = 0").substr(0, sender.size() + 4),
        sender + "Subj");
    // Another sender's row of the same date stays.
    Exec("insert into kivservermsg_tb (fromuin, message_date, message_cat, message_size, message_part, "
         "message_type, message_body) values (7, "
         + std::to_string(dates[0]) + ", 0, 1, 0, 20, 'other')");
    EXPECT_EQ(Code(WM_DB_DELETE_SERVER_MESSAGE, m_rig.AsPage(DatabaseClient().PostDeleteServerMessage(dates[0]))), 0);
    // Left over is the row of sender 7. The delete took both parts of the first message, and the
    // second message keeps its two rows under its own date.
    EXPECT_EQ(Count("select count(*)" + first), 1);
    EXPECT_EQ(Count("select count(*) from kivservermsg_tb where fromuin = 1"), 2);
}

TEST_P(Worker, OnlyTheLatestRequestsRepliesReachThePage)
{
    ASSERT_EQ(Insert(NewUser(2701, "One")), 0);
    // Two requests in a row: the first one's record is deleted by the main dialog.
    const int before = m_rig.Arrived();
    // Neither reply can be handled before the next wait, so the second AsPage replaces the first
    // sequence while both replies are still to come.
    m_rig.AsPage(DatabaseClient().PostGetUser(2701, true));
    const uint32_t second = m_rig.AsPage(DatabaseClient().PostGetUser(2701, true));
    BCReceivedReply reply{};
    ASSERT_TRUE(m_rig.WaitFor(WM_DB_GET_USER_SHORT_FOUND, &reply));
    EXPECT_EQ(reply.sequence, second);
    delete reinterpret_cast<BCUserRecord*>(reply.value);
    m_rig.Pump();
    EXPECT_EQ(m_rig.Arrived() - before, 2);
    EXPECT_TRUE(m_rig.Received().empty());
    EXPECT_EQ(Admin().replySequence, 0u); // the request is over

    // Stop lets the queued requests finish first.
    for (int i = 0; i < 5; ++i)
        DatabaseClient().PostGetUser(2701, true);
    DatabaseClient().Stop();
    EXPECT_FALSE(DatabaseClient().Running());
    m_rig.Pump();
    // The five requests have no page as requester, but each reply still reaches the main window
    // and is counted: 2 from before and 5 here make 7.
    EXPECT_EQ(m_rig.Arrived() - before, 7);
    EXPECT_EQ(DatabaseClient().PostGetUser(2701, true), 0u); // nothing runs

    // A failed connect leaves nothing running.
    EXPECT_EQ(DatabaseClient().Start(m_rig.Main(), "DRIVER={No Such Driver};DATABASE=x"), 0);
    EXPECT_FALSE(DatabaseClient().Running());

    // A page gone before its reply: the reply's object is deleted, nothing is delivered.
    ASSERT_EQ(DatabaseClient().Start(m_rig.Main(), m_rig.ConnectString().c_str()), 1);
    const uint32_t orphan = m_rig.AsPage(DatabaseClient().PostGetUser(2701, true));
    // Nothing has been pumped since the post, so the reply, even if already queued, meets a page
    // that is gone.
    m_rig.DestroyPage();
    DatabaseClient().Stop();
    m_rig.Pump();
    // Shows that a request was really queued; with 0 the empty list would prove nothing.
    EXPECT_NE(orphan, 0u);
    EXPECT_TRUE(m_rig.Received().empty());
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, Worker, testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbParamName);
