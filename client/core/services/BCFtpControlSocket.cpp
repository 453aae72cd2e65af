// The patch download's command dialogue with the FTP server.
#include "BCFtpControlSocket.h"
#include "CommandLine.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include <string>

// Conducts the FTP dialogue of a patch download as a chain of states, one step for each positive
// reply: greeting, USER, PASS, TYPE, PASV and the transfer itself. ReceiveFrame gathers bytes in
// m_held and passes each complete reply to OnReply, which sends the next command and moves the
// state on. Progress is posted to the owner window, which is also sent the port for the data
// connection. A negative reply or a command that can't be sent ends the dialogue through Fail.
BCFtpControlSocket::BCFtpControlSocket(HWND owner, BCNetSettings* settings, BCPeerAddress* address)
    : BCTcpConnection(B_MSG_CONNECTION_REPORT, owner, settings, address), m_ownedSettings(settings)
{
}

BCFtpControlSocket::~BCFtpControlSocket() = default;

void BCFtpControlSocket::Reset()
{
    BCTcpConnection::Reset();
    m_ftpState = BC_FTP_GREETING;
    // Leftover bytes would otherwise be read as the next connection's first reply.
    m_held.clear();
}

void BCFtpControlSocket::Status(WPARAM code, LPARAM value)
{
    ::PostMessageA(m_ownerWindow, B_MSG_PATCH_STATUS, code, value);
}

void BCFtpControlSocket::OnConnected(int result)
{
    if (result == 0) {
        m_ftpState = BC_FTP_GREETING;
        Status(BC_PATCH_OK, BC_PATCH_CONNECTED);
        // A greeting that came before the connect notice was handled.
        ReceiveFrame(0);
        return;
    }
    m_ftpState = BC_FTP_UNREACHABLE;
    Status(WPARAM(result), BC_PATCH_NO_CONTROL);
}

// Sends the message of the PASV step with zeros for port and address, and waits until the owner
// has handled it.
void BCFtpControlSocket::OnConnectionLost(int error)
{
    (void)error;
    ::SendMessageA(m_ownerWindow, B_WM_TRANSFER_COMMAND, 0, 0);
}

int BCFtpControlSocket::SendFtpCommand(const char* format, const char* argument)
{
    std::string line;
    // The 0 makes OnReply call Fail, as does a 0 from QueuePacket.
    if (!BuildCommandLine(format, argument, &line))
        return 0;
    GetSendStream().WriteBlock(line.data(), int(line.size()));
    return QueuePacket(0, 0);
}

int BCFtpControlSocket::ReceiveFrame(int error)
{
    if (m_ftpState == BC_FTP_FAILED || error)
        return -1;
    char chunk[4096];
    const int count = Receive(chunk, int(sizeof chunk), 0);
    if (count == 0)
        return -1;
    // WSAEWOULDBLOCK only means that nothing has arrived yet, so the connection stays in use.
    if (count < 0)
        return g_winsock.WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    m_held.append(chunk, size_t(count));
    // Several replies may come in one read ("150" and "226" often do).
    for (;;) {
        std::string text;
        const BCFtpReplyTest result = CheckFtpReply(m_held, &text);
        // An unfinished reply waits in m_held until a later read completes it.
        if (result == BC_FTP_INCOMPLETE)
            break;
        OnReply(result, text);
        if (m_ftpState == BC_FTP_FAILED)
            break;
    }
    return 1;
}

void BCFtpControlSocket::Fail()
{
    // From this state on ReceiveFrame returns -1 without reading.
    m_ftpState = BC_FTP_FAILED;
    m_held.clear();
    Status(BC_PATCH_FAILED, BC_PATCH_REFUSED);
}

void BCFtpControlSocket::OnReply(BCFtpReplyTest result, const std::string& text)
{
    if (result == BC_FTP_NEGATIVE) {
        Fail();
        return;
    }
    int sent = 1;
    switch (m_ftpState) {
    case BC_FTP_GREETING:
        sent = SendFtpCommand("USER %s", "ftp");
        m_ftpState = BC_FTP_USER;
        break;
    case BC_FTP_USER: {
        // The anonymous password: the owner's number and one fixed character.
        const std::string password = std::to_string(m_settings->m_uin) + "@";
        sent = SendFtpCommand("PASS %s", password.c_str());
        m_ftpState = BC_FTP_PASS;
        break;
    }
    case BC_FTP_PASS:
        sent = SendFtpCommand("TYPE %s", "I");
        m_ftpState = BC_FTP_TYPE;
        break;
    case BC_FTP_TYPE:
        sent = SendFtpCommand("PASV");
        m_ftpState = BC_FTP_PASV;
        if (sent)
            Status(BC_PATCH_OK, BC_PATCH_LOGGED_IN);
        break;
    case BC_FTP_PASV: {
        uint32_t address;
        uint16_t port;
        // The data connection goes to this connection's peer whatever the
        // reply names: another address would let the server aim the client
        // at any host.
        if (!ParsePasvReply(text, &address, &port)
            || !::SendMessageA(m_ownerWindow, B_WM_TRANSFER_COMMAND, WPARAM(port), LPARAM(m_ip))) {
            Fail();
            return;
        }
        // No command goes out in this step, so sent keeps its 1.
        m_ftpState = BC_FTP_RETR;
        break;
    }
    case BC_FTP_RETR:
        m_ftpState = BC_FTP_RETRIEVING;
        Status(BC_PATCH_OK, BC_PATCH_CONNECTED);
        break;
    // While retrieving, further positive replies change nothing; a negative one was caught above.
    default:
        break;
    }
    // The steps above advance the state even when the send failed; Fail then overwrites it.
    if (!sent)
        Fail();
}
