// Executors of the account requests: the sign-in check, the password check,
// the password change and the deletion of one's own account.
#include "BCDatabaseThread.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstring>

namespace {

// A password has at most 8 characters; a longer one is refused.
constexpr int BC_PASSWORD_BUFFER = 9;

} // namespace

int BCDatabaseThread::PasswordMatches(const char* password)
{
    return VerifyPasswordDigest(password, m_buffers.password);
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
    b.uin = int32_t(packet->GetUin());
    packet->Rewind();
    packet->GetU32(); // the listening port
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    const int32_t signInAddress = int32_t(packet->GetAddressIp());
    packet->Reset();
    packet->SetCommand(BC_CMD_WRONG_PASSWORD);
    if (!readable || !FetchOne(BC_STMT_CHECK_HELLO) || !PasswordMatches(password))
        return;
    const int32_t canBroadcast = b.canbroadcast, mustChange = b.mustchangepass, disabled = b.disabled;
    const int32_t department = b.business_department;

    b.lastlogin = int32_t(ServerNow());
    b.ip = signInAddress;
    // The verdict does not wait for the last-login record (logged when it
    // fails), unless the connection went.
    if (Execute(BC_STMT_UPDATE_LAST_LOGIN))
        Commit();
    m_failed = m_lost;

    if (disabled) {
        char text[sizeof b.message];
        GetDisableMessage(text, sizeof text);
        packet->SetCommand(BC_CMD_LOGIN_REFUSED);
        packet->PutString(text);
        return;
    }
    packet->SetCommand(BC_CMD_LOGIN_ANSWER);
    packet->PutU8(mustChange ? 1 : 0);
    packet->PutU8(canBroadcast ? 1 : 0);
    packet->PutU32(uint32_t(department));
}

void BCDatabaseThread::CheckPass(BCServerPacket* packet)
{
    packet->Rewind();
    m_buffers.uin = int32_t(packet->GetU32());
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    packet->SetCommand(BC_CMD_PASSWORD_REFUSED);
    if (readable && FetchOne(BC_STMT_CHECK_PASSWORD) && PasswordMatches(password))
        packet->SetCommand(BC_CMD_PASSWORD_ACCEPTED);
}

void BCDatabaseThread::UpdatePassword(BCServerPacket* packet)
{
    m_buffers.uin = int32_t(packet->GetUin());
    packet->Rewind();
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    if (!readable || !MakePasswordDigest(password, m_buffers.password, sizeof m_buffers.password)) {
        packet->SetCommand(BC_CMD_PASSWORD_CHANGE_FAILED);
        return;
    }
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
    if (!readable || uin != packet->GetUin() || !FetchOne(BC_STMT_CHECK_PASSWORD) || !PasswordMatches(password)) {
        if (!m_failed)
            WriteServerLog(BC_LOG_WARNING, "Delete User Refused%u", uin);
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
