// Mail from a dialog of Kestrim against a scripted server on loopback: the
// conversation, the boxes of each failure, the message text, a second mail
// after a failed one, and the reply time-out on the injected clock.
#include "AdminGuiKit.h"
#include "AdminMessages.h"
#include "AdminTestApp.h"
#include "BCClock.h"
#include "BCMailerDialog.h"
#include "BCWinsock.h"
#include "KestrimIds.h"
#include "RegistrationNotice.h"
#include "MailSink.h"
#include "SmtpResponder.h"
#include <gtest/gtest.h>

using guidriver::PumpUntil;

namespace {

constexpr const char* kAdmin = "admin@kiv.example";
constexpr const char* kUser = "user@kiv.example";
constexpr const char* kBadRecipientBox = "The user e-mail address that you have supplied is not valid.";
constexpr const char* kSmtpErrorBox = "An SMTP error has occurred. Please check the SMTP settings.";
constexpr const char* kNoConnectionBox = "Can't connect to the SMTP Server indicated. Please check your SMTP settings.";

// Turns the two possible outcomes into counters: sent goes up for a mail that went out, resets for
// one that failed. Both run on over several mails, so a test compares them with their values
// before the send.
class TestMailer : public BCMailerDialog {
public:
    TestMailer() : BCMailerDialog(0, IDD_TEXT, nullptr, 0, nullptr) {}
    void OnMailSent() override { ++sent; }
    void ResetMailer() override
    {
        ++resets;
        // The base class still does its own reset, so the tests see its real state after a
        // failure.
        BCMailerDialog::ResetMailer();
    }
    int sent = 0, resets = 0;
};

class Mail : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        ResetAdminState();
        // Winsock is loaded only if nobody has done so yet, and TearDown unloads it only in that
        // case.
        m_loaded = !IsWinsockLoaded();
        if (m_loaded) {
            ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
        }
        SetSettingText(&Admin().adminSettings.adminEmail, kAdmin);
        SetSettingText(&Admin().adminSettings.smtpServer, "127.0.0.1");
        ASSERT_TRUE(m_dialog.Create(IDD_TEXT));
    }
    // The dialog goes first, while Winsock and the settings it works with are still there. The
    // clock is released for every test, since one of them freezes it and an early ASSERT would
    // leave it frozen for the next.
    void TearDown() override
    {
        if (m_dialog.IsWindow())
            m_dialog.DestroyWindow();
        BCClock::Release();
        ResetAdminState();
        if (m_loaded)
            UnloadWinsock();
    }
    // Sends one mail to the responder and waits for its outcome.
    bool Send(SmtpResponder& server, const char* recipient = kUser, const char* body = "Welcome",
              const char* subject = "Kiv Registration")
    {
        m_dialog.SetSmtpPort(server.Port());
        // Taken before SendMail, so that an outcome reached during the call is counted too.
        const int sent = m_dialog.sent, resets = m_dialog.resets;
        if (!m_dialog.SendMail(recipient, body, subject))
            return false;
        // True means only that the mail has ended one way or the other; the callers check which.
        return PumpUntil([&] { return m_dialog.sent > sent || m_dialog.resets > resets; }, 10000);
    }
    std::string LastBox() const { return TestApp().boxes.empty() ? "" : TestApp().boxes.back().text; }

    TestMailer m_dialog;
    bool m_loaded = false;
};

// The commands of a complete mail, in order. A conversation that breaks off is compared with the
// first entries of this list.
std::vector<std::string> Conversation(const char* host)
{
    return {std::string("HELO ") + host, "MAIL FROM:<admin@kiv.example>", "RCPT TO:<user@kiv.example>", "Data"};
}

std::string HostName()
{
    // HELO carries the machine's own name, so the expected text has to be asked for at run time.
    char host[100] = {};
    g_winsock.gethostname(host, sizeof host);
    return host;
}

} // namespace

TEST_F(Mail, ConversationAndItsFailures)
{
    using Script = SmtpResponder::Script;
    struct Case {
        const char* what;
        Script script;
        const char* box; // "" for a mail that went out
        size_t commands; // how far the conversation got
    };
    // Changes a single reply in an otherwise default script, so that each case departs from a good
    // conversation at exactly one point. The reply is copied into the script, so a temporary
    // string may be passed.
    auto with = [](std::string Script::*field, const char* reply) {
        Script s;
        s.*field = reply;
        return s;
    };
    // The count tells where the client gave up: a bad greeting stops it before HELO (0), a refused
    // sender after MAIL (2), a refused recipient after RCPT (3). A refused message still has all
    // 4, since the refusal follows the text. Of these failures only the refused recipient gets the
    // box about the user's address.
    const Case cases[] = {
        {"multi-line greeting", with(&Script::greeting, "220-first\r\n220-second\r\n220 last\r\n"), "", 4},
        {"recipient refused", with(&Script::rcpt, "550 no such user\r\n"), kBadRecipientBox, 3},
        {"sender refused", with(&Script::mail, "451 try later\r\n"), kSmtpErrorBox, 2},
        {"message refused", with(&Script::message, "554 rejected\r\n"), kSmtpErrorBox, 4},
        {"hang-up after HELO", with(&Script::helo, SmtpResponder::kClose), kSmtpErrorBox, 1},
        {"bad reply line", with(&Script::greeting, "220x ready\r\n"), kSmtpErrorBox, 0},
        {"endless reply line", with(&Script::greeting, std::string(5000, '2').c_str()), kSmtpErrorBox, 0},
        {"short reply line", with(&Script::helo, "250\r\n"), kSmtpErrorBox, 1},
    };
    const std::vector<std::string> all = Conversation(HostName().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp().Reset();
        SmtpResponder server({c.script});
        const int sent = m_dialog.sent;
        ASSERT_TRUE(Send(server));
        // The dialog may know its outcome before the responder has noted the last command. A
        // time-out is not tested here, because the comparison below then fails and shows both
        // lists.
        PumpUntil([&] { return server.Commands().size() >= c.commands; }, 2000);
        EXPECT_EQ(server.Commands(), std::vector<std::string>(all.begin(), all.begin() + long(c.commands)));
        if (*c.box) {
            ASSERT_EQ(TestApp().boxes.size(), 1u);
            EXPECT_EQ(LastBox(), c.box);
            EXPECT_EQ(TestApp().boxes[0].caption, "SMTP Error");
            EXPECT_EQ(TestApp().boxes[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
            EXPECT_EQ(m_dialog.sent, sent);
        } else {
            EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();
            EXPECT_EQ(m_dialog.sent, sent + 1);
            EXPECT_EQ(server.Messages().size(), 1u);
        }
        // Whatever the outcome, the client must be free again, since the next case sends with the
        // same dialog.
        EXPECT_EQ(m_dialog.GetSmtpClient()->IsBusy(), 0);
    }
}

TEST_F(Mail, MessageTextHasCleanHeadersAndStuffedDots)
{
    SmtpResponder server;
    // A line break in the subject would start a header of its own, so CR and LF each become a
    // blank and "Bcc:" stays part of the subject. In the body a bare "\n" becomes CR LF, and a dot
    // at the start of a line is doubled, because a line with a single dot ends an SMTP message.
    ASSERT_TRUE(Send(server, kUser, "Your number: 1001\n.\n.hidden\r\nlast", "Kiv\r\nBcc: x@y"));
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0], "From: Hubrin <admin@kiv.example>\r\n"
                                    "To: <user@kiv.example>\r\n"
                                    "Subject: Kiv  Bcc: x@y\r\n"
                                    "\r\n"
                                    "Your number: 1001\r\n"
                                    "..\r\n"
                                    "..hidden\r\n"
                                    "last");
    EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();
}

TEST_F(Mail, SecondMailAfterAFailureGoesThroughAnew)
{
    SmtpResponder::Script refusing;
    refusing.rcpt = "550 unknown\r\n";
    // The scripts are used one per connection: the first refuses the recipient, the second takes
    // the mail.
    SmtpResponder server({refusing, SmtpResponder::Script()});
    ASSERT_TRUE(Send(server));
    EXPECT_EQ(LastBox(), kBadRecipientBox);
    TestApp().Reset();
    ASSERT_TRUE(Send(server));
    EXPECT_EQ(m_dialog.sent, 1);
    // Two connections show that the second mail did not go on with the conversation that had
    // failed.
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_TRUE(TestApp().boxes.empty()) << TestApp().BoxTexts();
}

TEST_F(Mail, ServerThatFallsSilentTimesOut)
{
    // Frozen before the send, so the wait for a reply starts at a known clock value.
    BCClock::Freeze(1700000000, 5000);
    SmtpResponder::Script silent;
    silent.helo = SmtpResponder::kSilent;
    SmtpResponder server({silent});
    m_dialog.SetSmtpPort(server.Port());
    ASSERT_EQ(m_dialog.SendMail(kUser, "x", "y"), 1);
    // The client has to be waiting for the HELO reply before the clock moves, otherwise another
    // stage would be timed.
    ASSERT_TRUE(PumpUntil([&] { return server.Commands().size() == 1; }, 10000));
    BCClock::Advance(59999);
    // The timer message is sent by hand, so the handler runs at once and sees exactly the clock
    // set above. At 59,999 the mail must still be under way; the one step more below makes 60,000
    // and ends it.
    m_dialog.SendMessage(WM_TIMER, 1089);
    guidriver::PumpPending();
    EXPECT_TRUE(TestApp().boxes.empty());
    EXPECT_EQ(m_dialog.GetSmtpClient()->IsBusy(), 1);
    BCClock::Advance(1);
    m_dialog.SendMessage(WM_TIMER, 1089);
    ASSERT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty(); }, 5000));
    EXPECT_EQ(LastBox(), kSmtpErrorBox);
    EXPECT_EQ(m_dialog.resets, 1);
    EXPECT_EQ(m_dialog.GetSmtpClient()->IsBusy(), 0);
}

TEST_F(Mail, UnusableAddressesAreRefusedBeforeConnecting)
{
    struct Case {
        std::string recipient, sender;
        const char* box;
    };
    // 250 letters and the five of "@b.cd" make 255, one too many; the last check of this test
    // takes 249, and those 254 pass.
    const std::string longAddress = std::string(250, 'a') + "@b.cd"; // 255 bytes
    // The box depends on which address is bad: the recipient's gets the one about the user's
    // address, the sender's the one about the settings. Line breaks, blanks, angle brackets and
    // commas are refused, as are a missing and a second @.
    const Case cases[] = {
        {"a@b\r\nRCPT TO:<c@d>", kAdmin, kBadRecipientBox},
        {"a b@c", kAdmin, kBadRecipientBox},
        {"<a@b>", kAdmin, kBadRecipientBox},
        {"a@b,c@d", kAdmin, kBadRecipientBox},
        {"nobody", kAdmin, kBadRecipientBox},
        {"a@b@c", kAdmin, kBadRecipientBox},
        {"", kAdmin, kBadRecipientBox},
        {longAddress, kAdmin, kBadRecipientBox},
        {kUser, "admin@kiv.example> SIZE=1", kSmtpErrorBox},
        {kUser, "", kSmtpErrorBox},
    };
    SmtpResponder server;
    m_dialog.SetSmtpPort(server.Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipient + " from " + c.sender);
        TestApp().Reset();
        SetSettingText(&Admin().adminSettings.adminEmail, c.sender.c_str());
        EXPECT_EQ(m_dialog.SendMail(c.recipient.c_str(), "x", "y"), 0);
        EXPECT_EQ(LastBox(), c.box);
    }
    guidriver::PumpPending();
    // The responder was listening all the time, so zero connections prove that the refusals came
    // from the address check. Pending messages are pumped first, so that a connection begun by
    // mistake would show.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(IsMailAddress((std::string(249, 'a') + "@b.cd").c_str()), 1);
}

TEST_F(Mail, RefusedConnectionShowsTheConnectBox)
{
    // The responder is gone at the end of the inner block, which leaves a port number where
    // nothing listens any more.
    uint16_t port;
    {
        SmtpResponder gone;
        port = gone.Port();
    }
    m_dialog.SetSmtpPort(port);
    // The call still returns 1, because the connection is only begun here and its refusal arrives
    // later as a message.
    ASSERT_EQ(m_dialog.SendMail(kUser, "x", "y"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty(); }, 10000));
    EXPECT_EQ(LastBox(), kNoConnectionBox);
    EXPECT_EQ(m_dialog.resets, 1);
}

TEST_F(Mail, NoticeReachesARealMailServerOnceWithNumberAndPassword)
{
    const char* port = getenv("KIV_TEST_SMTP_PORT");
    const char* folder = getenv("KIV_TEST_MAIL_DIR");
    if (!port || !folder)
        GTEST_SKIP() << "scripts/test starts the test mail server";
    const std::string password = MakeInitialPassword();
    // The process number makes the address differ between runs, so mails left in the folder by an
    // earlier run are not counted.
    const std::string recipient = "new" + std::to_string(GetCurrentProcessId()) + "@kiv.example";
    const std::string body = BuildRegistrationNotice("Welcome to Kiv.\r\n.", "1001", password.c_str());
    m_dialog.SetSmtpPort(uint16_t(atoi(port)));
    ASSERT_EQ(m_dialog.SendMail(recipient.c_str(), body.c_str(), "Kiv Registration"), 1);
    // Also ends on a failure, so the check below can report the boxes without waiting out the full
    // time.
    ASSERT_TRUE(PumpUntil([&] { return m_dialog.sent == 1 || m_dialog.resets > 0; }, 10000));
    ASSERT_EQ(m_dialog.sent, 1) << TestApp().BoxTexts();
    const std::vector<std::string> mails = MailsTo(folder, recipient);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& mail = mails[0];
    // rfind from position 0 can match only at the very start, so this asks whether the mail begins
    // with the two envelope lines.
    EXPECT_EQ(mail.rfind("X-Envelope-From: admin@kiv.example\r\nX-Envelope-To: " + recipient + "\r\n", 0), 0u) << mail;
    EXPECT_EQ(mail.find("X-Envelope-To:", mail.find("X-Envelope-To:") + 1), std::string::npos) << "one recipient";
    for (const std::string& line :
         {std::string("\r\nFrom: Hubrin <admin@kiv.example>\r\n"), "\r\nTo: <" + recipient + ">\r\n",
          std::string("\r\nSubject: Kiv Registration\r\n\r\n"),
          // The dot line arrives as written: the server undoes the doubling.
          "\r\nWelcome to Kiv.\r\n.\r\nYour Kiv Number is:   1001\r\nYour Kiv Password is: " + password + "\r\n"})
        EXPECT_NE(mail.find(line), std::string::npos) << line << "\nin\n" << mail;
}
