// The chat stream: the reader with its held command, the parser of the
// codes with arguments, and every send operation.
#include "BCChatStreamSocket.h"
#include "BCChatHandshakeSocket.h"
#include "BCChatRoom.h"
#include "BCListenerWnd.h"
#include "BCWinsock.h"
#include <cstring>

namespace {

// Argument bytes each code needs before it is acted on.
constexpr int kMinimumArguments[BC_CHAT_FIRST_TEXT] = {4, 4, 4, 0, 0, 4, 4, 0, 0, 6, 0, 0, 0, 2, 2, 6, 4, 4, 4};

constexpr int kStreamSendBuffer = 200;

// Builds the value byte by byte, lowest first, so the data needs no alignment: 78 56 34 12 gives
// 0x12345678.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

// The base takes the address record from the participant, so that must be set before construction.
// The member learns of its new connection before the socket is attached, so an event from the
// socket finds the two already linked.
BCChatStreamSocket::BCChatStreamSocket(BCChatRoom* room, BCChatParticipant* participant, SOCKET handle, UINT report,
                                       HWND window)
    : BCTcpConnection(report, window, room->GetSettings(), participant->GetAddress()), m_room(room),
      m_participant(participant)
{
    participant->SetConnection(this);
    AttachAccepted(handle);
}

// The member is unlinked only if it still points here; by now it may be served by another
// connection, whose link and record must stay.
BCChatStreamSocket::~BCChatStreamSocket()
{
    if (m_participant && m_participant->GetConnection() == this) {
        // The record goes with this connection: the member keeps none.
        m_participant->SetConnection(nullptr);
        m_participant->SetAddress(nullptr);
    }
}

// Turns a finished hand-shake into a stream on the same socket. Record and handle are both taken
// from the hand-shake before the stream is built, since the constructor needs them. The old object
// is then deleted through a posted message, because it may still be running further up the call
// stack. Returns null when the hand-shake has no member.
BCChatStreamSocket* BCChatStreamSocket::HandOver(BCChatHandshakeSocket* handshake)
{
    BCChatParticipant* participant = handshake->GetParticipant();
    if (!participant)
        return nullptr;
    BCChatRoom* room = participant->m_room;
    HWND window = handshake->GetOwnerWindow();
    participant->SetAddress(handshake->TakePeerAddress());
    const SOCKET handle = handshake->ReleaseForHandOver();
    auto* stream = new BCChatStreamSocket(room, participant, handle, B_MSG_CONNECTION_REPORT, window);
    const int size = kStreamSendBuffer;
    // The result is not checked: if the call fails, the socket keeps its previous buffer size and
    // the stream still works.
    g_winsock.setsockopt(handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    ::PostMessageA(window, B_MSG_ACCEPT_REPORT, BC_ACCEPT_DELETE, LPARAM(static_cast<BCTcpConnection*>(handshake)));
    return stream;
}

// Afterwards m_participant is null, which stops the read loops and silences later loss reports, so
// a caller that still needs the member must copy the pointer first. The room no longer reaches
// this stream either, as the member has no connection. A second call does nothing.
void BCChatStreamSocket::DetachParticipant()
{
    if (!m_participant)
        return;
    // The member keeps its record (its nick is still shown); this
    // connection is of no further use and goes through the listener.
    m_participant->SetConnection(nullptr);
    m_participant->SetAddress(TakePeerAddress());
    m_participant = nullptr;
    ::PostMessageA(m_ownerWindow, B_MSG_ACCEPT_REPORT, BC_ACCEPT_DELETE, LPARAM(static_cast<BCTcpConnection*>(this)));
}

// The window handles the event before this returns and may detach or remove the member meanwhile,
// so callers must test m_participant again before using it.
LRESULT BCChatStreamSocket::Event(WPARAM code, LPARAM value)
{
    return ::SendMessageA(m_ownerWindow, B_WM_CHAT_EVENT, code, value);
}

void BCChatStreamSocket::OnConnectionLost(int)
{
    if (m_participant)
        Event(BC_CHAT_EV_LOST, LPARAM(m_participant));
}

// Only the packet tagged as last, once sent without error, reports the member as left.
void BCChatStreamSocket::OnSendDone(uintptr_t tag, int error)
{
    if (!error && tag == BC_CHAT_SEND_LAST && m_participant)
        Event(BC_CHAT_EV_LEFT, LPARAM(m_participant));
}

// ---- Reading

void BCChatStreamSocket::OnReceive(int error)
{
    if (m_state != BC_CONN_CONNECTED)
        return;
    // Goes on until the socket has no more data. Member and state are tested each time because a
    // command just parsed may have detached the one or closed the other.
    while (ReceiveFrame(error) == 1 && m_participant && m_state == BC_CONN_CONNECTED) {
    }
}

// Returns 1 after data was read and parsed, 0 when nothing is waiting, and -1 on an error, on the
// peer's close or when the stream is finished.
int BCChatStreamSocket::ReceiveFrame(int error)
{
    if (error || !m_participant || !IsOpen())
        return -1;
    const int n = Receive(m_buffer + m_held, BC_CHAT_RECEIVE_SIZE - m_held, 0);
    if (n <= 0)
        return n == SOCKET_ERROR && g_winsock.WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    const int length = m_held + n;
    const int used = ParseStream(m_buffer, length);
    if (used < 0)
        return -1;
    // An incomplete command moves to the front and the next read continues behind it. With 12
    // bytes and 9 used, 3 are kept and new data lands at offset 3. The ranges may overlap, hence
    // memmove.
    m_held = length - used;
    if (m_held > 0)
        memmove(m_buffer, m_buffer + used, size_t(m_held));
    return 1;
}

// Returns how many bytes are finished with, or -1 once the connection was closed. If the member
// goes away on the way, the full length is returned so that nothing is held.
int BCChatStreamSocket::ParseStream(const uint8_t* data, int length)
{
    int i = 0;
    while (i < length && m_participant) {
        const uint8_t code = data[i];
        if (code >= BC_CHAT_FIRST_TEXT) {
            m_participant->Character(code, 1);
            ++i;
            continue;
        }
        switch (code) {
        case BC_CHAT_FOCUS_IN:
            m_participant->FocusIn();
            ++i;
            continue;
        case BC_CHAT_FOCUS_OUT:
            m_participant->FocusOut();
            ++i;
            continue;
        case BC_CHAT_BEEP:
            m_participant->Beep();
            ++i;
            continue;
        case BC_CHAT_BACKSPACE:
            m_participant->Backspace();
            ++i;
            continue;
        case BC_CHAT_NEW_LINE:
            m_participant->NewLine();
            ++i;
            continue;
        case BC_CHAT_KEEP_ALIVE:
            ++i;
            continue;
        case BC_CHAT_LEAVE: {
            // The pointer is copied because detaching clears it. Detaching comes before the event,
            // so the window finds a member without a connection and may dispose of it.
            BCChatParticipant* gone = m_participant;
            DetachParticipant();
            Event(BC_CHAT_EV_LEFT, LPARAM(gone));
            return length; // what follows a leave belongs to nobody
        }
        default:
            break;
        }
        if (code >= BC_CHAT_FONT && !PeerKnowsFonts()) {
            ++i; // an older peer never sends these: the byte alone is skipped
            continue;
        }
        const int used = ParseCommand(data + i, length - i);
        if (used < 0)
            return -1;
        if (used == 0)
            return i; // held until the rest arrives
        i += used;
    }
    return m_participant ? i : length;
}

// Returns the bytes used including the code itself, 0 when arguments are still missing, or -1
// after closing. The code must be below BC_CHAT_FIRST_TEXT, as it indexes the table. A pen colour
// with only 2 of its 4 bytes present gives 0 and is parsed again from its start later.
int BCChatStreamSocket::ParseCommand(const uint8_t* data, int length)
{
    const uint8_t code = data[0];
    const int available = length - 1;
    if (available < kMinimumArguments[code])
        return 0;
    const uint8_t* a = data + 1;
    switch (code) {
    case BC_CHAT_PEN_COLOR:
        m_participant->SetPenColor(Read32(a));
        return 5;
    case BC_CHAT_BACK_COLOR:
        m_participant->SetBackColor(Read32(a));
        return 5;
    case BC_CHAT_KICK_REQUEST:
        PostVote(BC_CHAT_MSG_KICK_REQUEST, Read32(a));
        return 5;
    case BC_CHAT_VOTE_FOR:
        PostVote(BC_CHAT_MSG_VOTE_FOR, Read32(a));
        return 5;
    case BC_CHAT_VOTE_AGAINST:
        PostVote(BC_CHAT_MSG_VOTE_AGAINST, Read32(a));
        return 5;
    case BC_CHAT_KICKED:
        PostOutcome(BC_CHAT_EV_KICKED, Read32(a), a[4], a[5]);
        return 7;
    case BC_CHAT_DROP:
        Event(BC_CHAT_EV_DROPPED, LPARAM(m_participant));
        return 1;
    // Both counts share one message value: votes for in the low word, votes against in the high
    // word. 3 for and 1 against give 0x00010003.
    case BC_CHAT_YOU_WERE_KICKED:
        ::PostMessageA(m_ownerWindow, B_WM_CHAT_EVENT, BC_CHAT_EV_YOU_WERE_KICKED,
                       LPARAM((uint32_t(a[1]) << 16) | a[0]));
        return 3;
    case BC_CHAT_NOT_KICKED:
        PostOutcome(BC_CHAT_EV_NOT_KICKED, Read32(a), a[4], a[5]);
        return 7;
    case BC_CHAT_FONT: {
        const int nameLength = a[0] | (a[1] << 8);
        if (nameLength > BC_CHAT_FACE_SIZE) {
            // No face fits: waiting for it would stall the stream for ever.
            Close();
            OnClose(WSAECONNABORTED);
            return -1;
        }
        // The table asks only for the two length bytes; the real size is known now. A length of 6
        // needs 2 + 6 + 2 = 10 argument bytes, and the whole command then takes 11.
        if (available < 2 + nameLength + 2)
            return 0;
        char face[BC_CHAT_FACE_SIZE] = {};
        if (nameLength > 0) {
            memcpy(face, a + 2, size_t(nameLength));
            // The last byte received is overwritten, so the face is terminated whatever the peer
            // sent. A length of 0 leaves an empty name.
            face[nameLength - 1] = '\0';
        }
        m_participant->SetFont(face, a[2 + nameLength], a[3 + nameLength], false);
        return 1 + 2 + nameLength + 2;
    }
    case BC_CHAT_FONT_EFFECTS:
        m_participant->SetFontEffects(Read32(a) & BC_CHAT_EFFECT_MASK, false);
        return 5;
    case BC_CHAT_FONT_SIZE:
        // The peer's number is clamped before the member sees it, just as the effects above are
        // masked.
        m_participant->SetFontHeight(ClampChatHeight(int32_t(Read32(a))), false);
        return 5;
    // A code without a case here is skipped as a single byte.
    default:
        return 1;
    }
}

// Reads the address record, so it must not be called once DetachParticipant has taken that away.
bool BCChatStreamSocket::PeerKnowsFonts() const { return m_address->m_version >= BC_CHAT_PROTOCOL_VERSION; }

void BCChatStreamSocket::PostVote(UINT message, uint32_t target)
{
    ::PostMessageA(m_ownerWindow, message, WPARAM(m_participant->GetUin()), LPARAM(target));
}

void BCChatStreamSocket::PostOutcome(WPARAM code, uint32_t uin, uint8_t votesFor, uint8_t votesAgainst)
{
    // The record belongs to the window once the message is posted; if posting fails, nobody else
    // will free it. It carries UINs and not member pointers, since the member may be gone when the
    // message is handled.
    auto* record = new BCChatVoteRecord{m_participant->GetUin(), uin, votesFor, votesAgainst};
    if (!::PostMessageA(m_ownerWindow, B_WM_CHAT_EVENT, code, LPARAM(record)))
        delete record;
}

// ---- Sending

void BCChatStreamSocket::SendCode(uint8_t code, uintptr_t type)
{
    // Each send operation writes its complete command into m_send and ends with Queue, so no
    // half-written command may be left there for the next one.
    m_send.WriteByte(code);
    Queue(type);
}

void BCChatStreamSocket::SendCodeLong(uint8_t code, uint32_t value)
{
    m_send.WriteByte(code);
    m_send.WriteLong(int32_t(value));
    Queue(BC_CHAT_SEND_PLAIN);
}

void BCChatStreamSocket::SendKicked(uint32_t uin, uint8_t votesFor, uint8_t votesAgainst)
{
    m_send.WriteByte(BC_CHAT_KICKED);
    m_send.WriteLong(int32_t(uin));
    m_send.WriteByte(votesFor);
    m_send.WriteByte(votesAgainst);
    Queue(BC_CHAT_SEND_PLAIN);
}

// The tag makes this the final packet: when it has gone out, OnSendDone reports the member as
// left.
void BCChatStreamSocket::SendYouWereKicked(uint8_t votesFor, uint8_t votesAgainst)
{
    m_send.WriteByte(BC_CHAT_YOU_WERE_KICKED);
    m_send.WriteByte(votesFor);
    m_send.WriteByte(votesAgainst);
    Queue(BC_CHAT_SEND_LAST);
}

void BCChatStreamSocket::SendNotKicked(uint32_t uin, uint8_t votesFor, uint8_t votesAgainst)
{
    m_send.WriteByte(BC_CHAT_NOT_KICKED);
    m_send.WriteLong(int32_t(uin));
    m_send.WriteByte(votesFor);
    m_send.WriteByte(votesAgainst);
    Queue(BC_CHAT_SEND_PLAIN);
}

// A peer with an older protocol version gets no font commands, and the skipped change is not kept
// for later.
void BCChatStreamSocket::SendFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily)
{
    if (!PeerKnowsFonts())
        return;
    m_send.WriteByte(BC_CHAT_FONT);
    m_send.WriteString(face);
    m_send.WriteByte(charSet);
    m_send.WriteByte(pitchAndFamily);
    Queue(BC_CHAT_SEND_PLAIN);
}

void BCChatStreamSocket::SendFontEffects(uint32_t effects)
{
    if (PeerKnowsFonts())
        SendCodeLong(BC_CHAT_FONT_EFFECTS, effects);
}

void BCChatStreamSocket::SendFontSize(int32_t height)
{
    if (PeerKnowsFonts())
        SendCodeLong(BC_CHAT_FONT_SIZE, uint32_t(height));
}

// Text of 40000 bytes leaves as packets of 32767 and 7233. The cut may fall anywhere, because the
// reader takes text one byte at a time. Empty text queues nothing.
void BCChatStreamSocket::SendText(const char* text)
{
    const size_t length = strlen(text);
    // The send queue takes packets of at most 32767 bytes.
    for (size_t at = 0; at < length; at += BC_MAX_PACKET_LENGTH) {
        const size_t n = length - at < size_t(BC_MAX_PACKET_LENGTH) ? length - at : size_t(BC_MAX_PACKET_LENGTH);
        m_send.WriteBlock(text + at, int(n));
        Queue(BC_CHAT_SEND_PLAIN);
    }
}

void BCChatStreamSocket::SendRepeatedByte(uint8_t value, int count)
{
    for (int i = 0; i < count; ++i)
        m_send.WriteByte(value);
    // A count of zero or less has written nothing, so no empty packet is queued.
    if (count > 0)
        Queue(BC_CHAT_SEND_PLAIN);
}
