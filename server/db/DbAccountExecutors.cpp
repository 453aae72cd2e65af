// Executors of the account requests: the sign-in check, the password check,
// the password change and the deletion of one's own account. Each reads
// its row first and finishes once the password digest has been computed,
// on the digest pool when there is one.
#include "DbExecutors.h"
#include "ServerClock.h"
#include "ServerLog.h"
#include <cstring>

// Runs account requests in two steps around a password digest. The first step copies the fields
// out of the packet, empties it, and either leaves a refusal there or hands a job to AwaitDigest.
// The matching Finish function then reads the job's verdict and writes the final reply into the
// same packet. What the second step needs travels in the job, since the context's buffers are
// shared by the executors run on it.
static void GetDisableMessage(BCDbContext& db, char* text, size_t size);
static void FinishHello(BCDbContext& db, BCDbDigestJob* job);
static void FinishCheckPass(BCDbContext& db, BCDbDigestJob* job);
static void FinishPasswordChange(BCDbContext& db, BCDbDigestJob* job);
static void FinishDeleteUser(BCDbContext& db, BCDbDigestJob* job);

namespace {

// A password has at most 8 characters; a longer one is refused.
constexpr int BC_PASSWORD_BUFFER = 9;

// The values the sign-in reads from the user's row.
enum { HELLO_BROADCAST, HELLO_MUST_CHANGE, HELLO_DISABLED, HELLO_DEPARTMENT, HELLO_ADDRESS };

} // namespace

// Looks for the user's own row first and falls back to the row of owner 0; with neither, the text
// stays empty. It overwrites db.buffers.uin, so a caller that needs the UIN afterwards must set it
// again.
static void GetDisableMessage(BCDbContext& db, char* text, size_t size)
{
    text[0] = '\0';
    const int32_t owners[] = {db.buffers.uin, 0};
    for (int32_t owner : owners) {
        db.buffers.uin = owner;
        if (db.FetchOne(BC_STMT_GET_DISABLE)) {
            strncpy(text, db.buffers.message, size - 1);
            // strncpy writes no NUL when the message fills the buffer, so the last byte is set by
            // hand.
            text[size - 1] = '\0';
            return;
        }
    }
}

void BCDbExecutors::CheckHello(BCDbContext& db, BCServerPacket* packet)
{
    BCDbBuffers& b = db.buffers;
    const uint32_t uin = packet->GetUin();
    b.uin = int32_t(uin);
    packet->Rewind();
    packet->GetU32(); // the listening port
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    const int32_t signInAddress = int32_t(packet->GetAddressIp());
    packet->Reset();
    // Set before any check, so an unreadable body, an unknown UIN and a wrong password all give
    // the same answer.
    packet->SetCommand(BC_CMD_WRONG_PASSWORD);
    if (!readable || !db.FetchOne(BC_STMT_CHECK_HELLO))
        return;
    BCDbDigestJob* job = db.NewDigestJob(packet, &FinishHello, password, uin);
    // FinishHello takes the row's values from here and not from the buffers, which may hold
    // another row by then.
    job->values[HELLO_BROADCAST] = b.canbroadcast;
    job->values[HELLO_MUST_CHANGE] = b.mustchangepass;
    job->values[HELLO_DISABLED] = b.disabled;
    job->values[HELLO_DEPARTMENT] = b.business_department;
    job->values[HELLO_ADDRESS] = signInAddress;
    db.AwaitDigest(job);
}

static void FinishHello(BCDbContext& db, BCDbDigestJob* job)
{
    BCDbBuffers& b = db.buffers;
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
    if (db.Execute(BC_STMT_UPDATE_LAST_LOGIN))
        db.Commit();
    db.failed = db.lost;

    // Tested only after the verdict, so the disable text goes to no one who failed the password
    // check.
    if (job->values[HELLO_DISABLED]) {
        char text[sizeof b.message];
        b.uin = int32_t(job->uin);
        GetDisableMessage(db, text, sizeof text);
        packet->SetCommand(BC_CMD_LOGIN_REFUSED);
        packet->PutString(text);
        return;
    }
    packet->SetCommand(BC_CMD_LOGIN_ANSWER);
    // The flags go out as 1 or 0 whatever non-zero number the row holds; with the department the
    // body is 1 + 1 + 4 = 6 bytes.
    packet->PutU8(job->values[HELLO_MUST_CHANGE] ? 1 : 0);
    packet->PutU8(job->values[HELLO_BROADCAST] ? 1 : 0);
    packet->PutU32(uint32_t(job->values[HELLO_DEPARTMENT]));
}

// The account checked is the one named in the body, not the packet's own UIN as in CheckHello. The
// refusal is in place before the row is read, so a missing row needs no branch of its own.
void BCDbExecutors::CheckPass(BCDbContext& db, BCServerPacket* packet)
{
    packet->Rewind();
    const uint32_t uin = packet->GetU32();
    db.buffers.uin = int32_t(uin);
    char password[BC_PASSWORD_BUFFER];
    int readable = packet->GetString(password, sizeof password) && !packet->IsBad();
    packet->Reset();
    packet->SetCommand(BC_CMD_PASSWORD_REFUSED);
    if (readable && db.FetchOne(BC_STMT_CHECK_PASSWORD))
        db.AwaitDigest(db.NewDigestJob(packet, &FinishCheckPass, password, uin));
}

static void FinishCheckPass(BCDbContext& db, BCDbDigestJob* job)
{
    job->packet->Reset();
    job->packet->SetCommand(job->verdict ? BC_CMD_PASSWORD_ACCEPTED : BC_CMD_PASSWORD_REFUSED);
}

// Reads no row first, unlike the other three: the UIN comes from the packet itself and the old
// password plays no part here.
void BCDbExecutors::UpdatePassword(BCDbContext& db, BCServerPacket* packet)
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
    BCDbDigestJob* job = db.NewDigestJob(packet, &FinishPasswordChange, password, uin);
    // Asks for a new digest instead of a comparison; FinishPasswordChange then stores job->digest.
    job->make = true;
    db.AwaitDigest(job);
}

static void FinishPasswordChange(BCDbContext& db, BCDbDigestJob* job)
{
    BCServerPacket* packet = job->packet;
    packet->Reset();
    if (!job->verdict) {
        packet->SetCommand(BC_CMD_PASSWORD_CHANGE_FAILED);
        return;
    }
    db.buffers.uin = int32_t(job->uin);
    // Copies as many bytes as the password buffer has, so job->digest must be at least that long.
    memcpy(db.buffers.password, job->digest, sizeof db.buffers.password);
    db.ExecuteUpdate(packet, BC_STMT_UPDATE_PASSWORD, BC_CMD_PASSWORD_CHANGED, BC_CMD_PASSWORD_CHANGE_FAILED);
}

void BCDbExecutors::DeleteUser(BCDbContext& db, BCServerPacket* packet)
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
    db.buffers.uin = int32_t(uin);
    // The body's UIN must match the packet's own; the test stands before FetchOne, so a mismatch
    // costs no statement.
    if (readable && uin == packet->GetUin() && db.FetchOne(BC_STMT_CHECK_PASSWORD)) {
        db.AwaitDigest(db.NewDigestJob(packet, &FinishDeleteUser, password, uin));
        return;
    }
    // A statement that failed is not a refusal, so it is not logged as one.
    if (!db.failed)
        WriteServerLog(BC_LOG_WARNING, "Delete User Refused%u", uin);
    db.failed = db.lost;
}

static void FinishDeleteUser(BCDbContext& db, BCDbDigestJob* job)
{
    BCServerPacket* packet = job->packet;
    packet->Reset();
    packet->SetCommand(BC_CMD_USER_NOT_DELETED);
    packet->PutU32(job->uin);
    db.buffers.uin = int32_t(job->uin);
    if (!job->verdict) {
        WriteServerLog(BC_LOG_WARNING, "Delete User Refused%u", job->uin);
    } else if (db.Execute(BC_STMT_DELETE_USER)) {
        SQLLEN rows = 0;
        // Taken from the account's DELETE, not from the ones after it. If the row went between the
        // password check and now, rows stays 0 and the reply remains "not deleted".
        SQLRowCount(db.Statement(BC_STMT_DELETE_USER), &rows);
        db.Execute(BC_STMT_DELETE_MESSAGES);
        db.Execute(BC_STMT_DELETE_DISABLE);
        db.Execute(BC_STMT_DELETE_SERVER_MESSAGES);
        if (db.Commit() && rows > 0)
            packet->SetCommand(BC_CMD_USER_DELETED);
    }
    // A failure answers "not deleted"; only a lost connection is tried again.
    db.failed = db.lost;
}
