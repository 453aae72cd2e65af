// The command connection of the patch download: anonymous sign-in, binary
// type, passive mode and the retrieval, each step started by the server's
// reply to the one before.
#pragma once
#include "BCTcpConnection.h"
#include "FtpReplies.h"
#include <memory>
#include <string>

enum BCFtpState : int32_t {
    BC_FTP_GREETING = 2,
    BC_FTP_USER = 3,
    BC_FTP_PASS = 4,
    BC_FTP_TYPE = 5,
    BC_FTP_PASV = 6,
    BC_FTP_RETR = 7,
    BC_FTP_RETRIEVING = 8,
    BC_FTP_FAILED = 10,
    BC_FTP_UNREACHABLE = 11,
};

// Codes of the patch dialog's status message.
constexpr WPARAM BC_PATCH_OK = 114;
constexpr WPARAM BC_PATCH_FAILED = 112;
constexpr LPARAM BC_PATCH_CONNECTED = 2; // also: the retrieval was accepted
constexpr LPARAM BC_PATCH_LOGGED_IN = 1;
constexpr LPARAM BC_PATCH_REFUSED = 10;
constexpr LPARAM BC_PATCH_DOWNLOAD_FAILED = 0;
constexpr LPARAM BC_PATCH_NO_CONTROL = 11;

class BCFtpControlSocket : public BCTcpConnection {
public:
    // The settings become the socket's.
    BCFtpControlSocket(HWND owner, BCNetSettings* settings, BCPeerAddress* address);
    ~BCFtpControlSocket() override;

    void Reset() override;
    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int) override {}
    int ReceiveFrame(int error) override;

    // One command line; 0 (nothing sent) for an argument that holds a line
    // break, which would smuggle in a command of its own.
    int SendFtpCommand(const char* format, const char* argument = nullptr);
    // The file to ask for once the data connection is arranged.
    int SendRetrieve(const std::string& remoteFile) { return SendFtpCommand("RETR %s", remoteFile.c_str()); }

    int32_t GetFtpState() const { return m_ftpState; }
    uint32_t GetPeerIp() const { return m_ip; }
    uint32_t GetPeerConnectionType() const { return m_connectionType; }

private:
    void OnReply(BCFtpReplyTest result, const std::string& text);
    void Fail();
    void Status(WPARAM code, LPARAM value);

    int32_t m_ftpState = BC_FTP_GREETING;
    std::string m_held; // bytes of replies not yet whole
    std::unique_ptr<BCNetSettings> m_ownedSettings;
};
