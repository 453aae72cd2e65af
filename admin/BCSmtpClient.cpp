// The SMTP conversation: reply lines read and parsed, one command per
// state, and the outcome posted to the owner window.
#include "BCSmtpClient.h"
#include "AdminPaths.h"
#include "BCClock.h"
#include "BCWinsock.h"
#include <algorithm>
#include <cstring>

// Mails one message over a socket, driven by events and without blocking. BeginConversation starts
// the reply clock, OnConnectEvent moves on to waiting for the greeting, and OnReceiveEvent gathers
// bytes until ParseReplyCode finds a final reply line. Step then checks the code against the
// current state and sends the next command through QueueText. Success is posted from Step;
// failures go through Fail, which posts the outcome and closes the socket. m_waiting is true while
// an outcome is still owed and keeps later events from reporting a second one.
int IsMailAddress(const char* address)
{
    if (!address)
        return 0;
    const size_t length = strlen(address);
    if (length == 0 || length > 254)
        return 0;
    int ats = 0;
    for (size_t i = 0; i < length; ++i) {
        // Without the cast, bytes from 0x80 up could be negative and fail the test for control
        // characters.
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c < 0x20 || c == 0x7F || c == ' ' || c == '<' || c == '>' || c == ',')
            return 0;
        if (c == '@')
            ++ats;
    }
    const char* at = strchr(address, '@');
    // The count is tested first, so at is not null when it is used.
    return ats == 1 && at != address && at[1] != 0;
}

std::string BuildSmtpMessage(const char* sender, const char* recipient, const char* subject, const char* body)
{
    std::string text = "From: ";
    text += BC_ADMIN_SERVICE_NAME;
    text += " <";
    text += sender ? sender : "";
    text += ">\r\nTo: <";
    text += recipient ? recipient : "";
    text += ">\r\nSubject: ";
    // A line end in the subject would start a header line of its own.
    for (const char* s = subject ? subject : ""; *s; ++s)
        text += (*s == '\r' || *s == '\n') ? ' ' : *s;
    text += "\r\n\r\n";
    // True at the start as well, so a dot that opens the body is doubled: ".a\n.b" goes out as
    // "..a\r\n..b" before the end mark.
    bool lineStart = true;
    for (const char* b = body ? body : ""; *b; ++b) {
        if (*b == '\r' || *b == '\n') {
            // A CR LF pair is taken as one line end; a CR or LF alone becomes a full CRLF too.
            if (*b == '\r' && b[1] == '\n')
                ++b;
            text += "\r\n";
            lineStart = true;
            continue;
        }
        // A line of "." alone would end the message early.
        if (lineStart && *b == '.')
            text += '.';
        text += *b;
        lineStart = false;
    }
    text += "\r\n.\r\n";
    return text;
}

BCSmtpClient::BCSmtpClient(HWND owner, UINT notice) : BCBufferedSocket(owner, notice) {}

void BCSmtpClient::SetMail(const char* recipient, const char* body, const char* subject)
{
    m_recipient = recipient ? recipient : "";
    m_body = body ? body : "";
    m_subject = subject ? subject : "";
}

// The state stays SMTP_IDLE until the connect event, which is how CheckTimeout tells a failed
// connect from a server that stopped answering. Bytes left from an earlier mail are dropped so
// they cannot pass for replies.
void BCSmtpClient::BeginConversation()
{
    m_state = SMTP_IDLE;
    m_replyCode = 0;
    m_pending.clear();
    m_waiting = true;
    m_lastActivity = BCClock::Milliseconds();
}

int BCSmtpClient::CheckTimeout()
{
    if (!m_waiting || BCClock::Milliseconds() - m_lastActivity < BC_SMTP_REPLY_TIMEOUT_MS)
        return 0;
    Fail(m_state == SMTP_IDLE ? SMTP_OUTCOME_NO_CONNECTION : SMTP_OUTCOME_FAILED);
    return 1;
}

void BCSmtpClient::Fail(int outcome)
{
    // Posted before the state is overwritten, so the owner learns in which state the mail failed.
    m_owner->PostOwnerMessage(m_notice, WPARAM(outcome), LPARAM(m_state));
    m_state = SMTP_FINISHED;
    // Cleared before Close, so a close or send event that follows finds no mail waiting and posts
    // nothing more.
    m_waiting = false;
    Close();
}

void BCSmtpClient::OnConnectEvent(int error)
{
    if (error) {
        Fail(SMTP_OUTCOME_NO_CONNECTION);
        return;
    }
    m_state = SMTP_GREETING;
    m_lastActivity = BCClock::Milliseconds();
}

void BCSmtpClient::OnReceiveEvent(int error)
{
    // Posts no outcome here; a mail still waiting is ended by the close event or by CheckTimeout.
    if (error)
        return;
    char chunk[1024];
    for (;;) {
        const int n = Receive(chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        m_pending.append(chunk, size_t(n));
        m_lastActivity = BCClock::Milliseconds();
        // After a reply or a bad line Step may have closed the socket, so the loop must not
        // receive again.
        if (ParseReplyCode() != 0)
            return;
        // No line end has come in more bytes than a line may have, so the mail is failed instead
        // of buffering on.
        if (m_pending.size() > BC_SMTP_MAX_REPLY_LINE) {
            Step(9);
            return;
        }
    }
}

// For "250-first\r\n250 last\r\n" the first line is dropped as a continuation and the second sets
// m_replyCode to 250 and runs Step once. Bytes after that line stay in m_pending for the next
// call; a partial line stays there until its end arrives.
int BCSmtpClient::ParseReplyCode()
{
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos)
            return 0;
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (line.size() > BC_SMTP_MAX_REPLY_LINE || line.size() < 4) {
            Step(9);
            return -1;
        }
        if (line[3] == '-')
            continue; // a continuation line: the code that counts is on the last
        const bool digits =
            line[0] >= '0' && line[0] <= '9' && line[1] >= '0' && line[1] <= '9' && line[2] >= '0' && line[2] <= '9';
        if (line[3] != ' ' || !digits) {
            Step(9);
            return -1;
        }
        m_replyCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        Step(0);
        return 1;
    }
}

void BCSmtpClient::Step(int error)
{
    if (error) {
        Fail(SMTP_OUTCOME_FAILED);
        return;
    }
    struct Rule {
        int state, code, next;
    };
    // What each state waits for and where its reply leads.
    static const Rule kRules[] = {
        {SMTP_GREETING, 220, SMTP_HELO_SENT},     {SMTP_HELO_SENT, 250, SMTP_MAIL_SENT},
        {SMTP_MAIL_SENT, 250, SMTP_RCPT_SENT},    {SMTP_RCPT_SENT, 250, SMTP_DATA_SENT},
        {SMTP_DATA_SENT, 354, SMTP_MESSAGE_SENT}, {SMTP_MESSAGE_SENT, 250, SMTP_FINISHED},
    };
    const Rule* rule = nullptr;
    for (const Rule& r : kRules)
        if (r.state == m_state)
            rule = &r;
    if (!rule)
        return; // done, finished or not yet connected: a late reply changes nothing
    if (m_replyCode != rule->code) {
        Fail(SMTP_OUTCOME_FAILED);
        return;
    }
    // Set before anything is sent: a failed send sets SMTP_FINISHED through Fail, and a later
    // assignment would undo that. The switch therefore goes by rule->state, the state just
    // answered.
    m_state = rule->next;
    switch (rule->state) {
    case SMTP_GREETING: {
        char host[100] = {};
        if (g_winsock.gethostname(host, sizeof host) != 0 || !host[0])
            strcpy(host, "localhost");
        host[99] = 0;
        SendCommand(std::string("HELO ") + host);
        break;
    }
    case SMTP_HELO_SENT:
        SendCommand("MAIL FROM:<" + m_sender + ">");
        break;
    case SMTP_MAIL_SENT:
        SendCommand("RCPT TO:<" + m_recipient + ">");
        break;
    case SMTP_RCPT_SENT:
        SendCommand("Data");
        break;
    case SMTP_DATA_SENT:
        SendMessageText();
        break;
    case SMTP_MESSAGE_SENT:
        // Cleared before Close so that OnCloseEvent does not report a failure after the success.
        m_waiting = false;
        m_owner->PostOwnerMessage(m_notice, SMTP_OUTCOME_SENT, SMTP_DONE);
        Close(); // no QUIT: the mail is accepted, the connection is ours to end
        break;
    }
}

// A text two and a half times the packet limit goes as three packets, the last one half full. The
// first failure stops the rest.
void BCSmtpClient::QueueText(const std::string& text)
{
    // Packets have a length limit of their own; a long text goes as several.
    for (size_t at = 0; at < text.size(); at += BC_MAX_PACKET_LENGTH) {
        const size_t n = std::min(text.size() - at, size_t(BC_MAX_PACKET_LENGTH));
        m_send.WriteBlock(text.data() + at, int(n));
        if (!QueuePacket(0, 0)) {
            Fail(SMTP_OUTCOME_FAILED);
            return;
        }
        if (!IsOpen())
            return; // a send error ended the mail
    }
}

void BCSmtpClient::SendCommand(const std::string& line) { QueueText(line + "\r\n"); }

void BCSmtpClient::SendMessageText()
{
    QueueText(BuildSmtpMessage(m_sender.c_str(), m_recipient.c_str(), m_subject.c_str(), m_body.c_str()));
}

void BCSmtpClient::OnSent(uintptr_t, int error)
{
    if (error && m_waiting)
        Fail(SMTP_OUTCOME_FAILED);
}

void BCSmtpClient::OnCloseEvent()
{
    if (m_state == SMTP_DONE || m_state == SMTP_FINISHED || !m_waiting)
        return;
    Fail(SMTP_OUTCOME_FAILED);
}

// Gives up a mail under way without posting an outcome.
void BCSmtpClient::Reset()
{
    BCBufferedSocket::Reset();
    m_pending.clear();
    m_waiting = false;
}
