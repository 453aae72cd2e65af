// The patch file's bytes from the passive data connection to the disk.
#include "BCFtpDataSocket.h"
#include "BCFtpControlSocket.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "CryptoLibrary.h"
#include "PatchRun.h"
#include "ZCException.h"
#include <gcrypt.h>

namespace {
// Collects the bytes of one download in a block buffer: each read adds to the block, and a full
// block goes to the file and into the hash before the buffer is rewound. OpenFile must have
// succeeded before bytes are read, since it sets up the hash, the file, the socket and the buffer.
// A transfer ends either complete, once the file is closed, or failed, which deletes the file and
// is reported once.
constexpr uint32_t BC_FTP_CHUNK = 8192;
gcry_md_hd_t Hash(void* h) { return static_cast<gcry_md_hd_t>(h); }
} // namespace

BCFtpDataSocket::BCFtpDataSocket(HWND owner, BCNetSettings* settings, BCPeerAddress* address, const char* localFile,
                                 uint32_t expectedSize)
    : BCTcpConnection(B_MSG_CONNECTION_REPORT, owner, settings, address), m_localFile(localFile ? localFile : ""),
      m_expectedSize(expectedSize), m_chunkSize(expectedSize < BC_FTP_CHUNK ? expectedSize : BC_FTP_CHUNK)
{
    m_blockLength = m_chunkSize;
}

BCFtpDataSocket::~BCFtpDataSocket()
{
    if (!m_complete)
        Discard();
    if (m_hash)
        gcry_md_close(Hash(m_hash));
}

int BCFtpDataSocket::OpenFile()
{
    if (m_expectedSize == 0 || !InitCryptoLibrary()
        || gcry_md_open(reinterpret_cast<gcry_md_hd_t*>(&m_hash), GCRY_MD_SHA256, 0) != 0)
        return 0;
    try {
        m_file.Open(m_localFile.c_str(), ZC_MODE_WRIT);
    } catch (const ZCException&) {
        return 0;
    }
    if (!Create(0)) {
        Discard();
        return 0;
    }
    // Twice the chunk, because the last block can grow to almost two chunks where ReceiveFrame
    // picks its length.
    m_receive.Reserve(int(2 * m_chunkSize));
    return 1;
}

void BCFtpDataSocket::OnConnected(int result)
{
    if (result != 0) {
        ::PostMessageA(m_ownerWindow, B_MSG_PATCH_STATUS, WPARAM(result), BC_PATCH_DOWNLOAD_FAILED);
        return;
    }
    // A small file may have come, and the server closed, before the connect
    // notice was handled: the read and close notices went by unheeded then.
    int step;
    while ((step = ReceiveFrame(0)) == 1) {
    }
    // Failed may already have run inside ReceiveFrame; m_failed keeps a second report from going
    // out.
    if (step == -1 && !m_complete)
        Failed();
}

void BCFtpDataSocket::Discard()
{
    // Closed first, since Windows does not normally delete a file that is still open.
    if (m_file.IsOpen())
        m_file.Close();
    if (!m_localFile.empty())
        ::DeleteFileA(m_localFile.c_str());
}

void BCFtpDataSocket::Failed()
{
    Discard();
    // Extra bytes can also revoke a file that was already complete; the destructor must then not
    // keep it.
    m_complete = false;
    m_digest.clear();
    if (!m_failed)
        ::PostMessageA(m_ownerWindow, B_MSG_PATCH_STATUS, BC_PATCH_FAILED, BC_PATCH_DOWNLOAD_FAILED);
    m_failed = true;
}

void BCFtpDataSocket::OnConnectionLost(int error)
{
    (void)error;
    if (m_complete)
        return;
    Failed();
}

void BCFtpDataSocket::WriteBlock()
{
    const uint8_t* block = m_receive.GetBuffer();
    const int length = m_receive.GetPosition();
    m_file.WriteBlock(block, length);
    gcry_md_write(Hash(m_hash), block, size_t(length));
}

// Returns 1 when a read made progress, 0 when the socket has nothing yet, and -1 when the
// connection or the transfer is over.
int BCFtpDataSocket::ReceiveFrame(int error)
{
    if (error || m_failed)
        return -1;
    if (m_complete) {
        // Whatever follows the expected bytes makes the file a different one.
        char extra;
        const int n = Receive(&extra, 1, 0);
        if (n > 0) {
            Failed();
            return -1;
        }
        return n == 0 || g_winsock.WSAGetLastError() != WSAEWOULDBLOCK ? -1 : 0;
    }
    const int held = m_receive.GetPosition();
    m_receive.Reserve(int(m_blockLength));
    const int count = Receive(m_receive.GetBuffer() + held, int(m_blockLength) - held, 0);
    if (count == 0)
        return -1;
    if (count < 0)
        return g_winsock.WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    m_receive.Skip(count);
    const uint32_t before = m_received;
    m_received += uint32_t(count);
    if (uint32_t(m_receive.GetPosition()) < m_blockLength)
        return 1;
    try {
        WriteBlock();
    } catch (const ZCException&) {
        Failed();
        return -1;
    }
    ::PostMessageA(m_ownerWindow, B_MSG_PATCH_PROGRESS, BC_PATCH_OK, LPARAM(m_received));
    m_receive.Seek(0);
    if (m_received == m_expectedSize) {
        try {
            // Closing can fail as well, so the file counts as complete only afterwards.
            m_file.Close();
        } catch (const ZCException&) {
            Failed();
            return -1;
        }
        m_digest = DigestText(gcry_md_read(Hash(m_hash), GCRY_MD_SHA256));
        m_complete = true;
        return 1;
    }
    // The last block may exceed the chunk. With 17000 bytes expected, reads of 5000 and 3192 fill
    // the first block and leave before at 5000; 17000 is below 5000 + 16384, so the next block is
    // 17000 - 8192 = 8808 bytes.
    m_blockLength = m_expectedSize < before + 2 * m_chunkSize ? m_expectedSize - m_received : m_chunkSize;
    return 1;
}
