// The pipe requests of server messages, built in a memory stream.
#include "ServerMessagePipe.h"
#include "AdminServiceControl.h"
#include "AdminState.h"
#include "BCDatabaseClient.h"
#include "BCServerMessage.h"
#include "PipeClient.h"
#include "ZCMemoryStream.h"

namespace {

// Sends the bytes; 1 when the reply after the head is the byte 1.
int Ask(const void* request, size_t length)
{
    uint8_t reply[6] = {};
    size_t got = 0;
    const BCPipeOutcome outcome = CallAdminPipe(request, length, reply, sizeof reply, &got, BC_PIPE_BUSY_WAIT_MS);
    // The answer byte follows a head of four bytes, so a reply shorter than 5 bytes counts as a
    // refusal, just like a failed call.
    return outcome == BC_PIPE_ANSWERED && got >= 5 && reply[4] == 1 ? 1 : 0;
}

// Sends the bytes up to the stream's position, so the position must still be at the end of what
// was written.
int Ask(ZCMemoryStream& request) { return Ask(request.GetBuffer(), size_t(request.GetPosition())); }

// Must be the first write to the stream: two 16-bit values, the version and then the command, open
// the request.
void Head(ZCMemoryStream& request, uint16_t command)
{
    request.WriteShort(int16_t(B_PIPE_HEADER_VERSION));
    request.WriteShort(int16_t(command));
}

} // namespace

int PipeBroadcastOnline(const BCServerMessage& message, const char* email)
{
    ZCMemoryStream request;
    Head(request, B_PIPE_BROADCAST);
    // When the body cannot be written, nothing is sent and the result is 0, the same as for a
    // refusal.
    return message.WriteWireBody(request, email) ? Ask(request) : 0;
}

std::vector<uint8_t> StoredMessageAnnouncement(const BCServerMessage& message, const char* email)
{
    ZCMemoryStream request;
    Head(request, B_PIPE_SERVER_MESSAGE_STORED);
    request.WriteLong(int32_t(message.date.GetTime()));
    if (!message.WriteWireBody(request, email))
        return {};
    const auto* bytes = static_cast<const uint8_t*>(request.GetBuffer());
    // The bytes are copied out because the stream and its buffer end with this function.
    return std::vector<uint8_t>(bytes, bytes + request.GetPosition());
}

int PipeAnnounceStoredMessage(const BCServerMessage& message, const char* email)
{
    const std::vector<uint8_t> request = StoredMessageAnnouncement(message, email);
    if (request.empty())
        return 0;
    return Ask(request.data(), request.size());
}

void SendStoredMessageAnnouncement(const std::vector<uint8_t>& request)
{
    // The service state is asked first, so a stopped service costs no pipe call.
    if (request.empty() || GetServiceState() != 1)
        return;
    // CallAdminPipe needs somewhere to put the reply, but its contents are not examined here.
    uint8_t reply[6] = {};
    size_t got = 0;
    CallAdminPipe(request.data(), request.size(), reply, sizeof reply, &got, 1);
}

uint32_t PipeBroadcastServerMessage(BCServerMessage* message, int mode, CWnd* page)
{
    if (mode == BC_BROADCAST_ONLINE)
        return message ? uint32_t(PipeBroadcastOnline(*message, Admin().adminSettings.adminEmail)) : 0;
    // The type is set before the request is made, because the worker owns the message afterwards.
    if (message)
        message->type = BC_SERVER_MESSAGE_OFFLINE;
    return RequestStoreServerMessage(message, page);
}
