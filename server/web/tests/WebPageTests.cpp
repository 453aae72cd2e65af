// The four pages end to end on SQLite and PostgreSQL: curl asks the
// gateway, the page writer on the main thread asks the database threads,
// users are signed in over UDP, and the page files never outlive their
// answers.
#include "HtmlText.h"
#include "SocketTestSupport.h"
#include "WebPageRig.h"
#include "ServerMessages.h"
#include <algorithm>

namespace {

// Pages whose body is compared in full must begin with exactly these bytes, whether they hold a
// list, an info page or a refusal. The 401, 403 and 503 answers are checked by status line and by
// what their body lacks, so they are not tied to it.
const std::string kHead = "<html>\n<body bgcolor=\"WHITE\" link=\"#0000A0\" vlink=\"#000068\">\n"
                          "<img src=\"/images/kivlogo3md.gif\">";
// Taken from the server's own macro, so the expected cells follow its wording if that changes.
const std::string kNA = BC_HTML_NOT_AVAILABLE;
const std::string kTableHead = "<TABLE BORDER=1 WIDTH=70%>\n"
                               "<THEAD><TR><TH>KIV#</TH><TH>Nick-name</TH><TH>First-name</TH><TH>Last-name</TH>\n"
                               "<TH>Email</TH><TH>Status</TH><TH>More</TH></TR>\n<TBODY>";
// Stands between sender name, e-mail and text in a delivered message. A form field that holds the
// byte 0xFE itself is expected to be refused, since the receiver could not tell it from a
// separator.
const std::string kSep(3, char(0xFE));

// Builds the expected table row of one user. Nothing is escaped here, so callers pass text as the
// page should show it, such as "Ann &lt;b&gt;". emailCell is a whole cell with its TD tags and
// closing newline, because it is either a mailto link or the not-available text.
std::string Row(const std::string& uin, const std::string& nick, const std::string& first, const std::string& last,
                const std::string& emailCell, const std::string& status)
{
    return "\n<TR><TD>" + uin + "</TD><TD>" + nick + "</TD><TD>" + first + "</TD><TD>" + last + "</TD>\n" + emailCell
           + "<TD>" + status + "</TD><TD><A HREF=\"get_info?kiv=" + uin + "\">Go!</A></TD></TR>\n";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class WebPages : public WebPageRig {
protected:
    // Leaves three users for every test: 1001 with all the list columns filled, 1002 with none and
    // 1003 with a nickname only. The expected rows and entry counts below depend on exactly these.
    void SetUp() override
    {
        WebPageRig::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before any SQL runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUser(1001, "pw1001", "nickname = 'Ann <b>', firstname = 'Ann', lastname = 'Lee', email = 'ann@example.org'");
        Sql("insert into kivusers_tb (uin) values (1002)"); // a row of nothing but its number
        AddUser(1003, "pw1003", "nickname = 'Bo'");
    }
    // Served, and its page file gone again.
    HttpResponse Page(const std::string& path, std::vector<std::string> more = {})
    {
        // Keeps serving after the answer until no page file is left, which checks the clean-up on
        // each fetch. A test that leaves files of its own in the folder must call Get instead, or
        // this wait could not succeed.
        HttpResponse r = Get(path, more);
        EXPECT_TRUE(ServeUntil([this] { return PageFiles().empty(); })) << path;
        return r;
    }
};

} // namespace

TEST_P(WebPages, UsersPageListsEveryUserOfTheTableWithDetailsAndStatus)
{
    // Only 1003 signs in, so its row carries a status, the red DND, while the other two must read
    // Offline.
    SignInOnline(1003, "pw1003", 0x10);
    HttpResponse r = Page("/get_users?");
    EXPECT_EQ(r.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(r.Header("Content-type"), "text/html");
    const std::string ann = "<TD><A HREF=\"mailto:ann@example.org\">ann@example.org</A></TD>\n";
    EXPECT_EQ(r.body, kHead + "<H1>Users List: (3 entries)</H1>\n" + kTableHead
                          + Row("1001", "Ann &lt;b&gt;", "Ann", "Lee", ann, "Offline")
                          + Row("1002", kNA, kNA, kNA, "<TD>" + kNA + "</TD>\n", "Offline")
                          + Row("1003", "Bo", kNA, kNA, "<TD>" + kNA + "</TD>\n", "<FONT COLOR=RED>DND</FONT>")
                          + "\n</TABLE>\n</HTML>");
}

TEST_P(WebPages, UsersPageListsALongRosterInOrder)
{
    // The three users from SetUp must go first, or the heading would count 303 entries.
    Sql("delete from kivusers_tb");
    // More numbers than one database reply packet carries, inserted out of order.
    const int users = 300;
    // Numbers run from 5897 down to 5000 in steps of 3, the reverse of the order the page must
    // show. A page that merely kept insertion order would fail the search below.
    for (int i = users - 1; i >= 0; --i)
        Sql("insert into kivusers_tb (uin, nickname) values (" + std::to_string(5000 + i * 3) + ", 'u"
            + std::to_string(i) + "')");
    HttpResponse r = Page("/get_users?");
    EXPECT_NE(r.body.find("<H1>Users List: (300 entries)</H1>"), std::string::npos);
    EXPECT_EQ(Count(r.body, "\n<TR><TD>"), size_t(users));
    // Each search starts where the last row was found, so a row that comes too early in the page
    // is not found at all. That checks the order as well as the presence.
    size_t at = 0;
    for (int i = 0; i < users; ++i) {
        // The closing "<" ends the nickname, so that "u1" cannot match the start of "u10".
        const std::string cell = "<TR><TD>" + std::to_string(5000 + i * 3) + "</TD><TD>u" + std::to_string(i) + "<";
        size_t found = r.body.find(cell, at);
        ASSERT_NE(found, std::string::npos) << i;
        at = found;
    }
}

TEST_P(WebPages, OnlinePageNeedsTheCompanyAndPasswordAndListsOnlyUsersOnLine)
{
    // An invisible user still belongs in this list and in its count, but his status must read
    // Offline, as the second expected row shows.
    SignInOnline(1003, "pw1003", 0x100); // invisible
    SignInOnline(1001, "pw1001", 0x01);
    AddUser(1004, "pw1004");
    BCOnlineUser* waiting = SignInOnline(1004, "pw1004", 0);
    waiting->state = BC_USER_ACCEPTED; // signed in, no contact list yet
    // The state above was changed directly, so the count is set by hand to the two users who are
    // fully on line, 1001 and 1003.
    m_thread->GetCore().SetOnlineCount(2);

    // Null credentials mean that curl gets no -u option and so sends no password at all. The third
    // case differs from the accepted one only in the capital letter, so the company name must
    // match in case.
    struct Case {
        const char* credentials;
        const char* status;
    } cases[] = {
        {nullptr, "HTTP/1.0 401 Unauthorized"},
        {"Orvelline:wrong", "HTTP/1.0 401 Unauthorized"},
        {"orvelline:secret", "HTTP/1.0 401 Unauthorized"},
        {"Orvelline:secret", "HTTP/1.0 200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials ? c.credentials : "(none)");
        std::vector<std::string> more;
        if (c.credentials)
            more = {"-u", c.credentials};
        HttpResponse r = Page("/get_online?", more);
        EXPECT_EQ(r.statusLine, c.status);
        if (std::string(c.status).find("200") == std::string::npos) {
            EXPECT_EQ(r.body.find("Online Users"), std::string::npos) << "nothing of the page without the password";
            continue;
        }
        const std::string ann = "<TD><A HREF=\"mailto:ann@example.org\">ann@example.org</A></TD>\n";
        // 1003 signed in before 1001, yet 1001 comes first: rows follow the user number, not the
        // order of arrival. 1004 must be missing, as he is only accepted.
        EXPECT_EQ(r.body, kHead + "<H1>Online Users: (2 entries)</H1>\n" + kTableHead
                              + Row("1001", "Ann &lt;b&gt;", "Ann", "Lee", ann, "<FONT COLOR=AQUA>Away<FONT>")
                              + Row("1003", "Bo", kNA, kNA, "<TD>" + kNA + "</TD>\n", "Offline")
                              + "\n</TABLE>\n</HTML>");
    }
    // Nobody else may fetch a generated page by its name.
    EXPECT_EQ(Get("/_tmp_00.html").statusLine, "HTTP/1.0 403 Forbidden");
}

TEST_P(WebPages, OnlinePageWithOneUserSaysEntry)
{
    SignInOnline(1001, "pw1001", 0);
    HttpResponse r = Page("/get_online?", {"-u", "Orvelline:secret"});
    EXPECT_NE(r.body.find("<H1>Online Users: (1 entry)</H1>\n"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("<FONT COLOR=GREEN>Online</FONT>"), std::string::npos);
}

TEST_P(WebPages, InfoPageShowsEveryPanelAndTheSendForm)
{
    // Code 12 is the value that business_department gets below, which is how the page finds the
    // department's name. The ampersand in the name shows that configured text is escaped too.
    m_key.String("Department", "Sales & Support", "Departments\\Department1");
    m_key.Dword("Code", 12, "Departments\\Department1");
    ReloadGlobalSettings();
    // A birth year of 0 leaves the birthday as month and day, "12/5", and with an age of 0 no Age
    // row is expected beside it. Country 999 has no name and must read Unknown. Columns not set
    // here stay empty and show the not-available text.
    Sql("update kivusers_tb set gender = 2, birth_day = 5, birth_month = 12, birth_year = 0, age = 0, "
        "home_address = 'Main St 1', home_city = 'Haifa', home_state = 'HA', home_country = 972, "
        "home_phone = '555-1', home_zip = 3100, home_web = 'javascript:alert(1)', "
        "business_company = 'Orvelline', business_title = 'Boss', business_department = 12, "
        "business_country = 999, business_pager = '77', business_web = 'http://example.org/?a=1&b=\"2\"' "
        "where uin = 1001");
    HttpResponse r = Page("/get_info?kiv=1001");
    const std::string expected =
        kHead + "<H1>Info on KIV #1001</H1>\n" + "<TABLE WIDTH=100%><TR><TD VALIGN=TOP>\n"
        + "<H2>Personal Info</H2><TABLE BORDER=1>\n" + "<TR><TH ALIGN=LEFT>Nick-Name</TH><TD>Ann &lt;b&gt;</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>First-Name</TH><TD>Ann</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Last-Name</TH><TD>Lee</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>E-mail</TH><TD><A HREF=\"mailto:ann@example.org\">ann@example.org</A></TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Gender</TH><TD>Male</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Birthday</TH><TD>12/5</TD></TR>\n"
        + "</TABLE>\n" + "</TD><TD VALIGN=TOP><H2>Comm-Panel</H2>\n"
        + "<FORM ACTION=\"send_msg\" METHOD=POST><INPUT TYPE=HIDDEN NAME=\"kiv\" VALUE=\"1001\">\n"
        + "<H3>Send message to user: (status Offline)</H3>\n"
        + "<H4>Sender details:</H4>Name: <INPUT TYPE=TEXT NAME=\"name\" MAXLENGTH=32></TEXTAREA>\n"
        + " E-mail: <INPUT TYPE=TEXT NAME=\"email\" MAXLENGTH=32></TEXTAREA><BR>\n"
        + "<H4>Message text:</H4><TEXTAREA NAME=\"msg\" COLS=80 ROWS=10></TEXTAREA>\n"
        + "<BR><INPUT TYPE=SUBMIT VALUE=\" Send! \"></FORM>\n" + "</TD></TR></TABLE>\n"
        + "<BR><TABLE WIDTH=100%><TR><TD VALIGN=TOP>\n" + "<H2>Home Info</H2><TABLE BORDER=1>\n"
        + "<TR><TH ALIGN=LEFT>Address</TH><TD>Main St 1</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>City</TH><TD>Haifa</TD></TR>\n" + "<TR><TH ALIGN=LEFT>State</TH><TD>HA</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Country</TH><TD>Israel</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Phone #</TH><TD>555-1</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Fax #</TH><TD>" + kNA
        + "</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Cellular #</TH><TD>" + kNA + "</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Zip-code</TH><TD>3100</TD></TR>\n" +
        // Not a web address: shown, never linked.
        "<TR><TH ALIGN=LEFT>Web-page</TH><TD>javascript:alert(1)</TD></TR>\n" + "</TABLE></TD><TD VALIGN=TOP>\n"
        + "<H2>Business Info</H2><TABLE BORDER=1>\n" + "<TR><TH ALIGN=LEFT>Address</TH><TD>" + kNA + "</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>City</TH><TD>" + kNA + "</TD></TR>\n" + "<TR><TH ALIGN=LEFT>State</TH><TD>" + kNA
        + "</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Country</TH><TD>Unknown</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Company</TH><TD>Orvelline</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Title</TH><TD>Boss</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Department</TH><TD>Sales &amp; Support</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Phone #</TH><TD>" + kNA + "</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Fax #</TH><TD>" + kNA
        + "</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Pager #</TH><TD>77</TD></TR>\n" + "<TR><TH ALIGN=LEFT>Zip-code</TH><TD>"
        + kNA + "</TD></TR>\n"
        + "<TR><TH ALIGN=LEFT>Web-page</TH><TD><A HREF=\"http://example.org/?a=1&amp;b=&quot;2&quot;\">"
          "http://example.org/?a=1&amp;b=&quot;2&quot;</A></TD></TR>\n"
        + "</TABLE>\n</TD></TR></TABLE>\n" + "</HTML>";
    // The whole body is compared, so the order of panels and rows, the line breaks and the hidden
    // number in the form are all fixed by this test.
    EXPECT_EQ(r.body, expected);
}

TEST_P(WebPages, InfoPageGenderBirthdayAgeAndCountryRows)
{
    // The strings in "shown" begin with the row's title where the value alone would prove nothing,
    // since the not-available text stands in many cells of the page.
    struct Case {
        const char* set;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    } cases[] = {
        {"gender = 1", {"<TD>Female</TD>"}, {}},
        {"gender = 7", {"<TD>Male</TD>"}, {}},
        {"gender = 0", {"Gender</TH><TD>" + kNA}, {}},
        {"birth_day = 0, birth_month = 0, age = 0", {"Age</TH><TD>" + kNA}, {"Birthday"}},
        {"birth_day = 3, birth_month = 4, birth_year = 1970, age = 30",
         {"<TD>4/3/1970</TD>", "Age</TH><TD>30</TD>"},
         {}},
        {"birth_day = 3, birth_month = 0, age = 0", {"Age</TH><TD>" + kNA}, {"Birthday"}},
        {"home_country = 0, business_country = 44",
         {"Country</TH><TD>" + kNA, "Country</TH><TD>United Kingdom</TD>"},
         {}},
        {"business_department = 77", {"Department</TH><TD>" + kNA}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Updates pile up on the same row, as nothing resets it between cases. The second birthday
        // case without a month therefore still has the year 1970 from the case before it, and must
        // show no Birthday row even so. Reordering the cases changes what they test.
        Sql(std::string("update kivusers_tb set ") + c.set + " where uin = 1001");
        HttpResponse r = Page("/get_info?kiv=1001");
        for (const std::string& s : c.shown)
            EXPECT_NE(r.body.find(s), std::string::npos) << s << "\n" << r.body;
        for (const std::string& s : c.absent)
            EXPECT_EQ(r.body.find(s), std::string::npos) << s;
    }
}

TEST_P(WebPages, InfoPageRefusesBadArgumentsAndUnknownUsers)
{
    // A well-formed number without a user gets the info heading and a not-found line; a zero, a
    // non-number or another parameter name gets the argument echoed back. The upper-case path
    // shows that page names match in any case.
    struct Case {
        const char* path;
        std::string body;
    } cases[] = {
        {"/get_info?kiv=4242", kHead + "<H1>Info on KIV #4242</H1>\nUser not found / Bad Info!\n</HTML>"},
        {"/get_info?kiv=0", kHead + "<H1>Bad argument: kiv=0</H1>\n</HTML>"},
        {"/get_info?user=1001", kHead + "<H1>Bad argument: user=1001</H1>\n</HTML>"},
        {"/get_info?", kHead + "<H1>Bad argument: </H1>\n</HTML>"},
        {"/GET_INFO?kiv=x", kHead + "<H1>Bad argument: kiv=x</H1>\n</HTML>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Page(c.path).body, c.body) << c.path;
    // Echoed text is escaped, whatever the request holds.
    HttpResponse raw = Exchange("GET /get_info?kiv=<script>x</script> HTTP/1.0\r\n\r\n");
    EXPECT_EQ(raw.body, kHead + "<H1>Bad argument: kiv=&lt;script&gt;x&lt;/script&gt;</H1>\n</HTML>");
    // An unknown page is echoed as its path without the leading slash, then a space in place of
    // the question mark, then the query. Both parts and the quote must come out escaped.
    HttpResponse other = Exchange("GET /\"><b>?a=<i> HTTP/1.0\r\n\r\n");
    EXPECT_EQ(other.body, kHead + "<H1>Bad request:</H1><br><H2>&quot;&gt;&lt;b&gt; a=&lt;i&gt;</H2></HTML></HTML>");
    // A path that is only a number is turned into a search request before it is looked up, so the
    // refusal shows the rewritten path and query instead of "/1234".
    EXPECT_EQ(Page("/1234").body,
              kHead + "<H1>Bad request:</H1><br><H2>scripts/search.dll qzv=1234</H2></HTML></HTML>");
}

TEST_P(WebPages, SendPageDeliversTheFormAsAWebPagerMessageFromUinOne)
{
    // With -d curl posts the fields as a form body, where "+" stands for a space and %21 for "!".
    // The delivered text must hold the decoded characters.
    CurlResult posted = Curl({"-d", "kiv=1234&name=Ann+Lee&email=&msg=Hello%21", "/send_msg"});
    EXPECT_EQ(posted.output, kHead + "<H2>Message sent! <A HREF=\"get_info?kiv=1234\">GO BACK</A></H2>\n</HTML>");
    ASSERT_EQ(m_delivery.messages.size(), 1u);
    const RecordingDelivery::Message& m = m_delivery.messages[0];
    EXPECT_EQ(m.from, 1u);
    EXPECT_EQ(m.to, 1234u);
    EXPECT_EQ(m.type, 9);
    // The e-mail was sent empty, so two separators stand side by side: an empty field keeps its
    // place. The text ends with a zero byte that counts as part of it.
    EXPECT_EQ(m.text, "Ann Lee" + kSep + kSep + "Hello!" + std::string(1, '\0'));

    // From the query too, with the sender's fields cut to their room.
    const std::string longName(40, 'n');
    HttpResponse r = Page("/send_msg?kiv=1001&name=" + longName + "&email=a%40b.org&msg=Hi");
    EXPECT_NE(r.body.find("Message sent!"), std::string::npos);
    ASSERT_EQ(m_delivery.messages.size(), 2u);
    // Of the 40 letters of the name 31 are left, while the short address passes whole, with %40
    // decoded to "@".
    EXPECT_EQ(m_delivery.messages[1].text,
              std::string(31, 'n') + kSep + "a@b.org" + kSep + "Hi" + std::string(1, '\0'));
    EXPECT_TRUE(ServeUntil([this] { return PageFiles().empty(); }));
}

TEST_P(WebPages, SendPageRefusesBadFormsAndSaysSoWhenNothingWasSent)
{
    // The first three forms lack a usable number or a message; the other three carry the separator
    // byte in the text, the name or the address. The answer echoes the form as it was sent, so %FE
    // stays encoded there.
    struct Case {
        const char* form;
    } bad[] = {
        {"name=Ann&msg=Hello"},
        {"kiv=0&msg=Hello"},
        {"kiv=1234&name=Ann"},
        {"kiv=1234&msg=split%FEhere"},
        {"kiv=1234&name=A%FEnn&msg=Hello"},
        {"kiv=1234&email=x%FE&msg=Hello"},
    };
    for (const Case& c : bad) {
        CurlResult r = Curl({"-d", c.form, "/send_msg"});
        EXPECT_EQ(r.output, kHead + "<H1>Bad argument: " + EscapeHtml(c.form) + "</H1>\n</HTML>") << c.form;
    }
    EXPECT_TRUE(m_delivery.messages.empty());

    // The form itself is good this time. A result of 0 must become a 503, not a page that claims
    // the message went out.
    m_delivery.result = 0; // delivery did nothing with it
    HttpResponse r = Page("/send_msg?kiv=1234&msg=Hello");
    EXPECT_EQ(r.statusLine, "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(r.body.find("Message sent"), std::string::npos);
}

TEST_P(WebPages, AUsersPageWithoutItsRosterIsRefusedRatherThanShownEmpty)
{
    // Without the table the roster query fails, which must not be mistaken for a roster with no
    // users. The info page makes no such distinction: it answers as for an unknown user.
    Sql("drop table kivusers_tb");
    HttpResponse users = Page("/get_users?");
    EXPECT_EQ(users.statusLine, "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(users.body.find("Users List"), std::string::npos);
    EXPECT_NE(Log().find(" ODBC Get Roster "), std::string::npos) << Log();
    EXPECT_EQ(Page("/get_info?kiv=1001").body,
              kHead + "<H1>Info on KIV #1001</H1>\nUser not found / Bad Info!\n</HTML>");
}

TEST_P(WebPages, StalePageFilesDoNotUseUpTheNames)
{
    // Takes every name a page file can have, so the next page has to reuse one of them.
    for (int i = 0; i < BC_PAGE_FILE_NAMES; ++i) {
        char name[16];
        snprintf(name, sizeof name, "_tmp_%02d.html", i);
        m_root.Write(name, "left over by an earlier run");
    }
    // Get and not Page, because the leftover files would keep the folder from ever becoming empty.
    HttpResponse r = Get("/get_info?kiv=1003");
    EXPECT_EQ(r.statusLine, "HTTP/1.0 200 OK");
    EXPECT_NE(r.body.find("Bo"), std::string::npos);
    // The page wrote over one leftover file and that file went with its answer, so one name fewer
    // remains; the others are not touched.
    EXPECT_TRUE(ServeUntil([this] { return PageFiles().size() == size_t(BC_PAGE_FILE_NAMES - 1); }));
}

TEST_P(WebPages, APageOutWhenTheGatewayStopsIsDroppedWithItsFile)
{
    RawSocket client;
    ASSERT_TRUE(client.Connect(m_port));
    client.SendAll("GET /get_users? HTTP/1.0\r\n\r\n");
    // The page waits for the database; the gateway stops meanwhile.
    ASSERT_TRUE(ServeUntil([this] { return m_writer->GetPendingCount() == 1; }));
    GetServerSettings().enableHttpd = 0;
    ASSERT_EQ(m_gateway.ApplyHttpdSetting(), 1);
    // Serving goes on after the stop, so that the pending page can be dropped and its file
    // removed.
    EXPECT_TRUE(ServeUntil([this] { return m_writer->GetPendingCount() == 0 && PageFiles().empty(); }));
    // The client sees its connection close without a single byte, not half a page or an error.
    EXPECT_EQ(client.ReceiveAll(), "");
}

TEST_P(WebPages, APageRequestStillQueuedWhenTheGatewayStopsGoesUnanswered)
{
    RawSocket client;
    ASSERT_TRUE(client.Connect(m_port));
    client.SendAll("GET /get_info?kiv=1001 HTTP/1.0\r\n\r\n");
    // The request waits in the main thread's queue; its connection goes
    // with the gateway before the main thread reads it.
    ASSERT_TRUE(RunUntil([] { SwitchToThread(); }, [this] { return m_thread->GetQueuedCount() > 0; }));
    GetServerSettings().enableHttpd = 0;
    ASSERT_EQ(m_gateway.ApplyHttpdSetting(), 1);
    // Checked before any further serving, so stopping the gateway must itself have taken the
    // request out of the queue.
    EXPECT_EQ(m_thread->GetQueuedCount(), 0);
    // Gives a request that slipped through twenty turns to start a page before the checks that
    // none exists.
    for (int i = 0; i < 20; ++i)
        Serve();
    EXPECT_EQ(m_writer->GetPendingCount(), 0);
    EXPECT_TRUE(PageFiles().empty());
    EXPECT_EQ(client.ReceiveAll(), "");
}

// A TEST_P body runs only for the parameters its suite is instantiated with; this supplies the
// databases for the cases above.
KIV_DATABASE_SUITE(WebPages);

namespace {

// The send page with the server's own message delivery behind it.
class WebSendDelivery : public WebPages {
protected:
    // With the real dispatcher behind the page, results are seen in the clients' datagrams and the
    // message table, not in m_delivery.
    BCMessagingPart* Messaging() override { return &m_dispatcher; }

    // Serves the server until the client has a datagram of the command.
    bool Await(BCTestClient& client, uint16_t command, BCTestDatagram* got)
    {
        // Each turn reads the client until nothing is waiting or the command turns up. Datagrams
        // of other commands are thrown away, so a test must await commands in the order they
        // arrive. If the wait fails, got is left as it was.
        return ServeUntil([&] {
            BCTestDatagram d;
            while (client.Receive(&d, 0))
                if (d.command == command) {
                    *got = d;
                    return true;
                }
            return false;
        });
    }
    // A datagram shorter than the offset gives an empty string, so the comparison fails plainly
    // instead of reading past the end.
    static std::string Text(const BCTestDatagram& d, size_t at)
    {
        return d.body.size() < at ? std::string() : std::string(d.body.begin() + long(at), d.body.end());
    }
};

} // namespace

TEST_P(WebSendDelivery, TheFormReachesAnOnLineUserAtOnceAndAnOffLineOneWhenHeFetches)
{
    SignInOnline(1003, "pw1003", 0);
    // The client that signed in last is at the back of the list, so it is picked up before anyone
    // else signs in.
    BCTestClient& bo = *m_clients.back();
    CurlResult posted = Curl({"-d", "kiv=1003&name=Ann&email=a%40b.org&msg=Hello%21", "/send_msg"});
    EXPECT_EQ(posted.output, kHead + "<H2>Message sent! <A HREF=\"get_info?kiv=1003\">GO BACK</A></H2>\n</HTML>");
    const std::string text = "Ann" + kSep + "a@b.org" + kSep + "Hello!" + std::string(1, '\0');
    BCTestDatagram d;
    ASSERT_TRUE(Await(bo, 260, &d));
    EXPECT_EQ(d.uin, 1003u);
    // The first eight bytes are the sender 1 in four bytes, the type 9 in two and the text length
    // in two, low byte first. Here the length is 3 + 3 + 7 + 3 + 6 + 1 = 23, with both separators
    // and the closing zero.
    EXPECT_EQ(std::vector<uint8_t>(d.body.begin(), d.body.begin() + 8),
              (std::vector<uint8_t>{1, 0, 0, 0, 9, 0, uint8_t(text.size()), 0}));
    EXPECT_EQ(Text(d, 8), text);

    // 1001 is off line: stored, and fetched once he is on line.
    EXPECT_NE(Page("/send_msg?kiv=1001&name=Ann&email=a%40b.org&msg=Hello%21").body.find("Message sent!"),
              std::string::npos);
    // The page can be answered before the database thread has stored the message, so the row is
    // awaited before 1001 signs in to fetch it.
    EXPECT_TRUE(ServeUntil([&] { return Number("select count(*) from kivmsgs_tb where touin = 1001") == 1; }));
    SignInOnline(1001, "pw1001", 0);
    BCTestClient& ann = *m_clients.back();
    // Nothing stored is expected by itself: the client asks with command 1100, and the message
    // comes back as 220.
    ASSERT_TRUE(ann.Send(1100, ++m_sequence, 1001, 0, {}));
    ASSERT_TRUE(Await(ann, 220, &d));
    EXPECT_EQ(std::vector<uint8_t>(d.body.begin(), d.body.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    // The text starts at 12 and not at 8 as in the direct message, because a stored one also
    // carries its date, four bytes more.
    EXPECT_EQ(Text(d, 12), text); // behind the sender, date, type and length
}

// The derived suite needs its own instantiation; the one for WebPages does not cover it.
KIV_DATABASE_SUITE(WebSendDelivery);
