// The pipe requests of server messages, built in a memory stream.
#include "ServerMessagePipe.h"
#include "AdminState.h"
#include "BCDatabaseClient.h"
#include "BCServerMessage.h"
#include "PipeClient.h"
#include "ZCMemoryStream.h"

namespace {

// Sends the stream's bytes; 1 when the reply after the head is the byte 1.
int Ask(ZCMemoryStream& request)
{
    uint8_t reply[6] = {};
    size_t got = 0;
    const BCPipeOutcome outcome = CallAdminPipe(request.GetBuffer(), size_t(request.GetPosition()), reply, sizeof reply,
                                                &got, BC_PIPE_BUSY_WAIT_MS);
    return outcome == BC_PIPE_ANSWERED && got >= 5 && reply[4] == 1 ? 1 : 0;
}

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
    return message.WriteWireBody(request, email) ? Ask(request) : 0;
}

int PipeAnnounceStoredMessage(const BCServerMessage& message, const char* email)
{
    ZCMemoryStream request;
    Head(request, B_PIPE_SERVER_MESSAGE_STORED);
    request.WriteLong(int32_t(message.date.GetTime()));
    return message.WriteWireBody(request, email) ? Ask(request) : 0;
}

uint32_t PipeBroadcastServerMessage(BCServerMessage* message, int mode, CWnd* page)
{
    if (mode == BC_BROADCAST_ONLINE)
        return message ? uint32_t(PipeBroadcastOnline(*message, Admin().adminSettings.adminEmail)) : 0;
    if (message)
        message->type = BC_SERVER_MESSAGE_OFFLINE;
    return RequestStoreServerMessage(message, page);
}
