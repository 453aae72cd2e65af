// The SMTP conversation that mails a new user his notice: a small state
// machine on a window-owned socket, reporting its outcome to the owner
// window as WM_SMTP_DONE.
#pragma once
#include "BCBufferedSocket.h"
#include <cstdint>
#include <string>

// Conversation states (the reply expected in each is in the .cpp).
enum BCSmtpState : int {
    SMTP_IDLE = 0, // no mail under way
    SMTP_GREETING = 1,
    SMTP_HELO_SENT = 2,
    SMTP_MAIL_SENT = 3,
    SMTP_DATA_SENT = 4,
    SMTP_RCPT_SENT = 5,
    SMTP_MESSAGE_SENT = 7,
    SMTP_DONE = 8,
    SMTP_FINISHED = 9,
};

// wParam of WM_SMTP_DONE (lParam the state); 1 and 2 announce the socket
// object's creation and destruction.
enum BCSmtpOutcome : int { SMTP_OUTCOME_FAILED = 100, SMTP_OUTCOME_SENT = 101, SMTP_OUTCOME_NO_CONNECTION = 102 };

// A reply line longer than this, or no reply for this long, ends the mail.
constexpr size_t BC_SMTP_MAX_REPLY_LINE = 1000;
constexpr uint64_t BC_SMTP_REPLY_TIMEOUT_MS = 60000;

// 1 when the address can stand between "<" and ">" in a command: at most
// 254 bytes, exactly one '@' with text on both sides, and no control
// character, blank, '<', '>' or ','.
int IsMailAddress(const char* address);
// The message as sent after "Data": header lines, the subject with CR and
// LF turned into blanks, the body with CRLF line ends and leading dots
// doubled, and the end mark.
std::string BuildSmtpMessage(const char* sender, const char* recipient, const char* subject, const char* body);

class BCSmtpClient : public BCBufferedSocket {
public:
    BCSmtpClient(HWND owner, UINT notice);

    void SetSender(const char* sender) { m_sender = sender ? sender : ""; }
    void SetMail(const char* recipient, const char* body, const char* subject);
    // A connect has been started: the reply clock runs from now.
    void BeginConversation();
    // Fails a mail that has waited too long for its next reply; called by the
    // owner's timer. 1 when it failed the mail.
    int CheckTimeout();

    void OnConnect(int error) override { OnConnectEvent(error); }
    void OnReceive(int error) override { OnReceiveEvent(error); }
    void OnDisconnect(int) override { OnCloseEvent(); }
    void OnFrame(int) override {}
    void OnSent(uintptr_t cookie, int error) override;
    void Reset() override;

    void OnConnectEvent(int error);
    void OnReceiveEvent(int error);
    void OnCloseEvent();
    void Step(int error);

    int GetState() const { return m_state; }
    int GetReplyCode() const { return m_replyCode; }
    // A mail is under way: connecting or waiting for a reply.
    int IsBusy() const { return m_waiting; }

private:
    // 1 when a complete reply was found (m_replyCode set, Step run), 0 when
    // more bytes are needed, -1 after a bad reply.
    int ParseReplyCode();
    void SendCommand(const std::string& line);
    void QueueText(const std::string& text);
    void SendMessageText();
    void Fail(int outcome);

    int m_replyCode = 0;
    int m_state = SMTP_IDLE;
    std::string m_recipient, m_body, m_subject, m_sender;
    std::string m_pending; // received bytes not yet taken as reply lines
    uint64_t m_lastActivity = 0;
    bool m_waiting = false;
};
