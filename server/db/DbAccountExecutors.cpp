// Executors of the account requests: the sign-in check, the password check,
// the password change and the deletion of one's own account. Each reads
// its row first and finishes once the password digest has been computed,
// on the digest pool when the thread has one.
#include "BCDatabaseThread.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstring>

namespace {

// A password has at most 8 characters; a longer one is refused.
constexpr int BC_PASSWORD_BUFFER = 9;

// The values the sign-in reads from the user's row.
enum { HELLO_BROADCAST, HELLO_MUST_CHANGE, HELLO_DISABLED, HELLO_DEPARTMENT, HELLO_ADDRESS };

} // namespace

BCDbDigestJob* BCDatabaseThread::NewDigestJob(BCServerPacket* packet, void (BCDatabaseThread::*resume)(BCDbDigestJob*),
                                              const char* password, uint32_t uin)
{
    BCDbDigestJob* job = new BCDbDigestJob;
    job->packet = packet;
    job->resume = resume;
    job->execution = m_current;
    job->command = m_currentCommand;
    job->uin = uin;
    job->source = packet->GetAddressIp();
    strncpy(job->password, password, sizeof job->password - 1);
    static_assert(sizeof job->digest == sizeof m_buffers.password, "a digest column fits the job");
    memcpy(job->digest, m_buffers.password, sizeof job->digest);
    job->digest[sizeof job->digest - 1] = '\0';
    return job;
}

void BCDatabaseThread::AwaitDigest(BCDbDigestJob* job)
{
    if (m_digests) {
        job->back = &m_digestReturn;
        const uint32_t uin = job->uin;
        if (m_digests->Submit(job)) {
            m_suspended = true;
            ++m_digestsOut[uin];
            return;
        }
        // Too many digests waiting: answered busy now rather than late.
        job->packet = nullptr;
        delete job;
        m_failed = true;
        return;
    }
    job->Compute();
    (this->*job->resume)(job);
    job->packet = nullptr;
    delete job;
}

void BCDatabaseThread::GetDisableMessage(char* text, size_t size)
{
    text[0] = '\0';
    const int32_t owners[] = {m_buffers.uin, 0};
    for (int32_t owner : owners) {
        m_buffers.uin = owner;
        if (FetchOne(BC_STMT_GET_DISABLE)) {
            strncpy(text, m_buffers.message, size - 1);
            text[size - 1] = '\0';
            return;
        }
    }
}

void BCDatabaseThread::CheckHello(BCServerPacket* packet)
{
    BCDbBuffers& b = m_buffers;
    const uint32_t uin = packet->GetUin();
    b.uin = int32_t(uin);
    packet->Rewind();
    packet->GetU32(); // the listening port
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    const int32_t signInAddress = int32_t(packet->GetAddressIp());
    packet->Reset();
    packet->SetCommand(BC_CMD_WRONG_PASSWORD);
    if (!readable || !FetchOne(BC_STMT_CHECK_HELLO))
        return;
    BCDbDigestJob* job = NewDigestJob(packet, &BCDatabaseThread::FinishHello, password, uin);
    job->values[HELLO_BROADCAST] = b.canbroadcast;
    job->values[HELLO_MUST_CHANGE] = b.mustchangepass;
    job->values[HELLO_DISABLED] = b.disabled;
    job->values[HELLO_DEPARTMENT] = b.business_department;
    job->values[HELLO_ADDRESS] = signInAddress;
    AwaitDigest(job);
}

void BCDatabaseThread::FinishHello(BCDbDigestJob* job)
{
    BCDbBuffers& b = m_buffers;
    BCServerPacket* packet = job->packet;
    packet->Reset();
    packet->SetCommand(BC_CMD_WRONG_PASSWORD);
    if (!job->verdict)
        return;
    b.uin = int32_t(job->uin);
    b.lastlogin = int32_t(ServerNow());
    b.ip = job->values[HELLO_ADDRESS];
    // The verdict does not wait for the last-login record (logged when it
    // fails), unless the connection went.
    if (Execute(BC_STMT_UPDATE_LAST_LOGIN))
        Commit();
    m_failed = m_lost;

    if (job->values[HELLO_DISABLED]) {
        char text[sizeof b.message];
        b.uin = int32_t(job->uin);
        GetDisableMessage(text, sizeof text);
        packet->SetCommand(BC_CMD_LOGIN_REFUSED);
        packet->PutString(text);
        return;
    }
    packet->SetCommand(BC_CMD_LOGIN_ANSWER);
    packet->PutU8(job->values[HELLO_MUST_CHANGE] ? 1 : 0);
    packet->PutU8(job->values[HELLO_BROADCAST] ? 1 : 0);
    packet->PutU32(uint32_t(job->values[HELLO_DEPARTMENT]));
}

void BCDatabaseThread::CheckPass(BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    m_buffers.uin = int32_t(uin);
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    packet->SetCommand(BC_CMD_PASSWORD_REFUSED);
    if (readable && FetchOne(BC_STMT_CHECK_PASSWORD))
        AwaitDigest(NewDigestJob(packet, &BCDatabaseThread::FinishCheckPass, password, uin));
}

void BCDatabaseThread::FinishCheckPass(BCDbDigestJob* job)
{
    job->packet->Reset();
    job->packet->SetCommand(job->verdict ? BC_CMD_PASSWORD_ACCEPTED : BC_CMD_PASSWORD_REFUSED);
}

void BCDatabaseThread::UpdatePassword(BCServerPacket* packet)
{
    const uint32_t uin = packet->GetUin();
    packet->Rewind();
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    if (!readable) {
        packet->SetCommand(BC_CMD_PASSWORD_CHANGE_FAILED);
        return;
    }
    BCDbDigestJob* job = NewDigestJob(packet, &BCDatabaseThread::FinishPasswordChange, password, uin);
    job->make = true;
    AwaitDigest(job);
}

void BCDatabaseThread::FinishPasswordChange(BCDbDigestJob* job)
{
    BCServerPacket* packet = job->packet;
    packet->Reset();
    if (!job->verdict) {
        packet->SetCommand(BC_CMD_PASSWORD_CHANGE_FAILED);
        return;
    }
    m_buffers.uin = int32_t(job->uin);
    memcpy(m_buffers.password, job->digest, sizeof m_buffers.password);
    ExecuteUpdate(packet, BC_STMT_UPDATE_PASSWORD, BC_CMD_PASSWORD_CHANGED, BC_CMD_PASSWORD_CHANGE_FAILED);
}

void BCDatabaseThread::DeleteUser(BCServerPacket* packet)
{
    // Only one's own account, and only with its password. The reply
    // echoes the UIN, never the password.
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    char password[BC_PASSWORD_BUFFER];
    const int readable = !packet->IsBad() && packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    packet->SetCommand(BC_CMD_USER_NOT_DELETED);
    packet->PutU32(uin);
    m_buffers.uin = int32_t(uin);
    if (readable && uin == packet->GetUin() && FetchOne(BC_STMT_CHECK_PASSWORD)) {
        AwaitDigest(NewDigestJob(packet, &BCDatabaseThread::FinishDeleteUser, password, uin));
        return;
    }
    if (!m_failed)
        WriteServerLog(BC_LOG_WARNING, "Delete User Refused%u", uin);
    m_failed = m_lost;
}

void BCDatabaseThread::FinishDeleteUser(BCDbDigestJob* job)
{
    BCServerPacket* packet = job->packet;
    packet->Reset();
    packet->SetCommand(BC_CMD_USER_NOT_DELETED);
    packet->PutU32(job->uin);
    m_buffers.uin = int32_t(job->uin);
    if (!job->verdict) {
        WriteServerLog(BC_LOG_WARNING, "Delete User Refused%u", job->uin);
    } else if (Execute(BC_STMT_DELETE_USER)) {
        SQLLEN rows = 0;
        SQLRowCount(m_statements[BC_STMT_DELETE_USER], &rows);
        Execute(BC_STMT_DELETE_MESSAGES);
        Execute(BC_STMT_DELETE_DISABLE);
        Execute(BC_STMT_DELETE_SERVER_MESSAGES);
        if (Commit() && rows > 0)
            packet->SetCommand(BC_CMD_USER_DELETED);
    }
    // A failure answers "not deleted"; only a lost connection is tried again.
    m_failed = m_lost;
}
