// The pipe's commands: each reply is built in the buffer behind the
// request's head. Requests that carry a message are checked whole before
// they reach message delivery; a request that fails a check, or that
// nothing could carry out, is answered with the byte 0.
#include "BCPipeServer.h"
#include "BCServerThread.h"
#include "MessageFields.h"

namespace {

// Fields in the texts of the administration program: its sender's five
// user fields before the message, and a server message's subject, body
// and link texts after them.
constexpr size_t kMessageSeparators = 5;
constexpr size_t kServerMessageSeparators = 8;

// The rest of the request is a text of n bytes (n signed 16-bit): exactly
// what is left, ended by its NUL, with the given number of separators.
bool CheckMessageText(BCPipeBuffer& b, size_t separators)
{
    const int16_t n = int16_t(b.GetU16());
    if (b.IsBad() || n < 1 || uint32_t(n) != b.GetRemaining())
        return false;
    const uint8_t* text = b.GetBody() + b.GetPosition();
    return text[n - 1] == '\0' && CountFieldSeparators(text, size_t(n)) == separators;
}

} // namespace

BCPipeAction BCPipeServer::HandlePipeCommand()
{
    m_buffer.Rewind();
    switch (m_buffer.GetCommand()) {
    case BC_PIPE_RELOAD_SETTINGS:
        ReplyByte(1);
        return BC_PIPE_SEND_THEN_RELOAD;
    case BC_PIPE_SEND_MESSAGE:
        SendUserMessage();
        return BC_PIPE_SEND_REPLY;
    case BC_PIPE_ONLINE_LIST:
        ListOnlineUsers();
        return BC_PIPE_SEND_REPLY;
    case BC_PIPE_BROADCAST:
        Broadcast();
        return BC_PIPE_SEND_REPLY;
    case BC_PIPE_SERVER_MESSAGE_STORED:
        return ServerMessageStored();
    case BC_PIPE_STATUS:
        m_buffer.Reset();
        m_buffer.PutU32(m_thread->GetCore().GetOnlineCount());
        return BC_PIPE_SEND_REPLY;
    case BC_PIPE_ZEROS:
        m_buffer.Reset();
        for (int i = 0; i < 5; ++i)
            m_buffer.PutU32(0);
        return BC_PIPE_SEND_REPLY;
    case BC_PIPE_PING:
        ReplyByte(1);
        return BC_PIPE_SEND_REPLY;
    default:
        return BC_PIPE_SEND_REPLY; // the request comes back as it came
    }
}

void BCPipeServer::ReplyByte(uint8_t value)
{
    m_buffer.Reset();
    m_buffer.PutU8(value);
}

void BCPipeServer::SendUserMessage()
{
    const uint32_t recipient = m_buffer.GetU32();
    m_buffer.GetU16(); // the type is passed on as it is
    BCMessagingPart* messaging = m_thread->GetMessaging();
    int done = 0;
    if (recipient != 0 && CheckMessageText(m_buffer, kMessageSeparators) && messaging) {
        m_buffer.Rewind();
        done = messaging->DeliverMessage(m_buffer, BC_PIPE_SENDER_UIN);
    }
    ReplyByte(done ? 1 : 0);
}

void BCPipeServer::Broadcast()
{
    m_buffer.GetU16();
    m_buffer.GetU32();
    BCMessagingPart* messaging = m_thread->GetMessaging();
    int done = 0;
    if (CheckMessageText(m_buffer, kServerMessageSeparators) && messaging) {
        m_buffer.Rewind();
        done = messaging->BroadcastPipeMessage(m_buffer, BC_PIPE_SENDER_UIN) >= 0;
    }
    ReplyByte(done ? 1 : 0);
}

BCPipeAction BCPipeServer::ServerMessageStored()
{
    // The stored message follows these three fields; the server has no use for it.
    m_announceDate = m_buffer.GetU32();
    m_announceType = m_buffer.GetU16();
    m_announceCategory = m_buffer.GetU32();
    if (m_buffer.IsBad() || !m_thread->GetMessaging()) {
        ReplyByte(0);
        return BC_PIPE_SEND_REPLY;
    }
    return BC_PIPE_PAUSE;
}

void BCPipeServer::ListOnlineUsers()
{
    // As many UINs as the buffer holds behind the count (798): the count
    // says how many follow, so a cut list still reads correctly. Command
    // 100 gives the whole number.
    m_buffer.Reset();
    m_buffer.PutU32(0);
    const uint32_t room = (m_buffer.GetCapacity() - 4) / 4;
    uint32_t listed = 0;
    if (room > 0)
        m_thread->GetCore().ForEachOnlineUser([&](BCOnlineUser& user) {
            m_buffer.PutU32(user.uin);
            return ++listed < room;
        });
    m_buffer.SetU32At(listed, 0);
}
