// The data connection of the patch download: it writes the file's bytes in
// blocks as they arrive, reports the progress, and keeps the file only when
// exactly the expected bytes came. The file's SHA-256 is taken on the way.
#pragma once
#include "BCTcpConnection.h"
#include "ZCFileStream.h"
#include <string>

class BCFtpDataSocket : public BCTcpConnection {
public:
    BCFtpDataSocket(HWND owner, BCNetSettings* settings, BCPeerAddress* address, const char* localFile,
                    uint32_t expectedSize);
    ~BCFtpDataSocket() override;

    // Opens the file for writing and creates the socket: 1, or 0.
    int OpenFile();

    void OnConnectionLost(int error) override;
    void OnConnected(int result) override;
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int) override {}
    int ReceiveFrame(int error) override;

    uint32_t GetBytesReceived() const { return m_received; }
    // Every expected byte written and the file closed.
    bool IsComplete() const { return m_complete; }
    // The file's SHA-256 in 64 lowercase hex digits, once complete.
    const std::string& GetDigest() const { return m_digest; }

private:
    void WriteBlock();
    // A file that is not exactly what was expected is never left behind.
    void Discard();
    void Failed();

    uint32_t m_blockLength;
    uint32_t m_received = 0;
    std::string m_localFile;
    ZCFileStream m_file;
    uint32_t m_expectedSize;
    uint32_t m_chunkSize;
    void* m_hash = nullptr;
    std::string m_digest;
    bool m_complete = false;
    bool m_failed = false;
};
