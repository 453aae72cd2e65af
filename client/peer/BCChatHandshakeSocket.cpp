// The chat hand-shake on both sides.
#include "BCChatHandshakeSocket.h"
#include "BCChatRoom.h"
#include "BCWinsock.h"
#include "ZCException.h"
#include <cstdlib>
#include <cstring>

// Carries a chat connection from its first frame until the window can move the socket to a stream
// connection. An accepted socket waits for the hello, answers with welcome, optional address block
// and participant list, and reports BC_CHAT_EV_ACCEPTED once that answer is sent or the joiner's
// address has come in. An outgoing socket sends the hello, reads the answer and reports
// BC_CHAT_EV_JOINED. Event waits for the owner window's handler, which may close or release this
// connection before the call returns. Once m_reported is set, no later loss or finished send is
// reported.
BCChatHandshakeSocket::BCChatHandshakeSocket(BCChatRoom* room, BCChatParticipant* participant, int32_t state,
                                             UINT report, HWND window)
    : BCTcpConnection(report, window, room->GetSettings(), participant->GetAddress()), m_room(room),
      m_participant(participant), m_chatState(state)
{
    participant->SetConnection(this);
}

BCChatHandshakeSocket::BCChatHandshakeSocket(BCChatRoom* room, BCPeerAddress* peer, UINT report, HWND window)
    : BCTcpConnection(room->GetSettings(), peer, report, window), m_room(room), m_chatState(BC_CHAT_ACCEPTING)
{
}

BCChatHandshakeSocket::BCChatHandshakeSocket(BCChatRoom* room, SOCKET handle, BCPeerAddress* peer, UINT report,
                                             HWND window)
    : BCTcpConnection(report, window, room->GetSettings(), peer), m_room(room), m_chatState(BC_CHAT_ACCEPTING)
{
    AttachAccepted(handle);
}

BCChatHandshakeSocket::~BCChatHandshakeSocket()
{
    // The member may already belong to another connection, whose record must stay. When the member
    // itself deletes this connection, it has cleared its pointer first and the block is skipped.
    if (m_participant && m_participant->GetConnection() == this) {
        // The record goes with this connection: the member keeps none.
        m_participant->SetConnection(nullptr);
        m_participant->SetAddress(nullptr);
    }
}

LRESULT BCChatHandshakeSocket::Event(WPARAM code, LPARAM value)
{
    return ::SendMessageA(m_ownerWindow, B_WM_CHAT_EVENT, code, value);
}

BCChatParticipant* BCChatHandshakeSocket::AdoptParticipant()
{
    if (!m_participant) {
        m_participant = new BCChatParticipant(m_room);
        m_participant->SetAddress(m_address);
        m_participant->m_state = BC_CHAT_CONNECTED;
        m_participant->SetConnection(this);
    }
    return m_participant;
}

SOCKET BCChatHandshakeSocket::ReleaseForHandOver()
{
    m_state = BC_CONN_IDLE;
    m_reported = true; // whatever the old object sees now is not news
    return Detach();
}

void BCChatHandshakeSocket::OnConnectionLost(int)
{
    if (m_reported)
        return;
    m_reported = true;
    Event(BC_CHAT_EV_LOST, LPARAM(m_participant));
}

void BCChatHandshakeSocket::OnConnected(int result)
{
    if (m_chatState == BC_CHAT_ACCEPTING || m_chatState == BC_CHAT_AWAITING_ADDRESS)
        return; // an accepted socket waits for the hello
    if (result) {
        // Set before the event so that a close while the window handles the failure is not
        // reported as a loss too.
        m_reported = true;
        Event(result == BC_CHAT_EV_CONNECT_REFUSED ? BC_CHAT_EV_CONNECT_REFUSED : BC_CHAT_EV_CONNECT_FAILED,
              LPARAM(m_participant));
        return;
    }
    if (m_chatState == BC_CHAT_TO_HOST)
        Event(BC_CHAT_EV_FIRST_CONTACT, LPARAM(m_participant));
    WriteChatHello(m_send, *m_settings, m_room->GetPenColor(), m_room->GetBackColor());
    QueuePacket(BC_CHAT_SEND_PLAIN, 1);
}

void BCChatHandshakeSocket::OnSendDone(uintptr_t tag, int error)
{
    if (error || m_reported)
        return;
    // Success is reported only when the final frame is out, because the window then takes the
    // socket away. Frames tagged BC_CHAT_SEND_PLAIN are followed by an answer from the peer and
    // report nothing here.
    if (tag == BC_CHAT_SEND_ADDRESS)
        Event(BC_CHAT_EV_JOINED, LPARAM(m_participant));
    else if (tag == BC_CHAT_SEND_LAST)
        Event(BC_CHAT_EV_ACCEPTED, LPARAM(m_participant));
}

void BCChatHandshakeSocket::OnPacket(int error)
{
    if (error || m_reported)
        return; // the close that follows reports the loss
    BCChatFrameReader in(m_receive.GetBuffer(), GetFrameLength());
    try {
        switch (m_chatState) {
        case BC_CHAT_ACCEPTING:
            OnHello(in);
            return;
        case BC_CHAT_AWAITING_ADDRESS:
            OnJoinerAddress(in);
            return;
        default:
            OnReply(in);
            return;
        }
    } catch (const ZCException&) {
        Refuse(); // a malformed frame: nothing after it can be trusted
    }
}

void BCChatHandshakeSocket::Refuse()
{
    if (IsOpen()) {
        // With linger on and a timeout of 0, closing drops unsent data and resets the connection,
        // so the option has to be set before Close.
        linger hard = {1, 0};
        g_winsock.setsockopt(GetHandle(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        Close();
    }
    m_state = BC_CONN_IDLE;
    OnConnectionLost(0);
}

BCChatFont BCChatHandshakeSocket::OwnFont() const
{
    const CHARFORMATA f = m_room->GetCharFormat();
    BCChatFont font;
    font.height = f.yHeight;
    font.effects = f.dwEffects & BC_CHAT_EFFECT_MASK;
    // This reads sizeof font.face bytes, so that array must not be larger than szFaceName. A name
    // that fills it is cut by the zero in the last byte.
    memcpy(font.face, f.szFaceName, sizeof font.face);
    font.face[sizeof font.face - 1] = '\0';
    font.charSet = f.bCharSet;
    font.pitchAndFamily = f.bPitchAndFamily;
    return font;
}

void BCChatHandshakeSocket::ApplyFont(const BCChatFont& font)
{
    m_participant->SetFontHeight(font.height, false);
    m_participant->SetFontEffects(font.effects, false);
    m_participant->SetFont(font.face, font.charSet, font.pitchAndFamily, false);
}

// ---- Accepting side

bool BCChatHandshakeSocket::IsAcceptableHello(const BCChatHello& hello) const
{
    const uint32_t own = m_settings->m_uin;
    if (hello.uin == own || (hello.uin == 0 && hello.chatVersion >= BC_CHAT_VERSION))
        return false;
    if (m_address->m_uin != 0 && m_address->m_uin != hello.uin)
        return false; // the greeting said someone else
    // An expected number binds only while the room is empty: with 1001 expected, 1002 is turned
    // away as the first joiner but may come later.
    if (m_room->IsEmpty() && m_room->m_expectedUin != 0 && hello.uin != m_room->m_expectedUin)
        return false;
    return !m_room->HasParticipant(hello.uin);
}

void BCChatHandshakeSocket::OnHello(BCChatFrameReader& in)
{
    // The member is created before the frame is read, so even a hello that throws reports its loss
    // with a participant.
    if (!m_participant)
        AdoptParticipant();
    const BCChatHello hello = ReadChatHello(in);
    if (!IsAcceptableHello(hello)) {
        Refuse();
        return;
    }
    if (m_room->IsEmpty())
        Event(BC_CHAT_EV_FIRST_CONTACT, LPARAM(m_participant));
    // The window may have closed the connection or taken the socket during the event.
    if (m_reported || !IsOpen())
        return;
    m_participant->m_chatVersion = hello.chatVersion;
    m_address->m_uin = hello.uin;
    m_address->SetText(hello.nick);
    m_address->m_port = hello.chatPort;
    m_participant->SetPenColor(hello.pen);
    m_participant->SetBackColor(hello.back);

    m_send.Seek(0);
    WriteChatWelcome(m_send, *m_settings, m_room->GetPenColor(), m_room->GetBackColor());
    bool block = m_address->m_version >= BC_CHAT_PROTOCOL_VERSION;
    // A peer whose recorded version is too low can still show a newer one in the hello. The
    // magnitude of minusVersion becomes its version, capped to 16 bits: -7 gives 7 and -70000
    // gives 65535. Widening to 64 bits first lets the lowest 32-bit value change sign.
    if (!block && hello.chatVersion >= BC_CHAT_VERSION) {
        const int64_t magnitude = std::llabs(int64_t(hello.minusVersion));
        m_address->m_version = uint16_t(magnitude > 0xFFFF ? 0xFFFF : magnitude);
        block = true;
    }
    if (block)
        WriteChatAddressBlock(m_send, *m_settings, OwnFont());
    // Tested again because the version may just have changed. It can still be below the limit;
    // then the frame holds an address block, but the list is not written in full and no address is
    // awaited.
    const bool full = m_address->m_version >= BC_CHAT_PROTOCOL_VERSION;
    WriteParticipantList(full);
    if (full) {
        m_chatState = BC_CHAT_AWAITING_ADDRESS;
        QueuePacket(BC_CHAT_SEND_PLAIN, 1);
        return;
    }
    // This joiner is not asked for an address block, so its address comes from the socket; if the
    // call fails, the record keeps what it had.
    sockaddr_in from = {};
    int length = sizeof from;
    if (g_winsock.getpeername(GetHandle(), reinterpret_cast<sockaddr*>(&from), &length) == 0) {
        m_address->m_ip = from.sin_addr.s_addr;
        m_address->m_realIp = from.sin_addr.s_addr;
    }
    m_address->m_connectionType = BC_CONN_INCOMING;
    QueuePacket(BC_CHAT_SEND_LAST, 1);
}

void BCChatHandshakeSocket::WriteParticipantList(bool full)
{
    // The reader takes exactly this many records, so the byte must match what the two loops write.
    m_send.WriteByte(uint8_t(m_room->ConnectedCount() + m_room->PendingCount()));
    for (int i = 0; i < m_room->ConnectedCount(); ++i) {
        BCChatParticipant* p = m_room->Connected(i);
        WriteChatListRecord(m_send, *p->GetAddress(), p->m_chatVersion, full);
    }
    for (int i = 0; i < m_room->PendingCount(); ++i) {
        BCChatParticipant* p = m_room->Pending(i);
        WriteChatListRecord(m_send, *p->GetAddress(), p->m_chatVersion, full);
    }
}

void BCChatHandshakeSocket::OnJoinerAddress(BCChatFrameReader& in)
{
    BCChatFont font;
    ReadChatAddressBlock(in, *m_address, font);
    ApplyFont(font);
    Event(BC_CHAT_EV_ACCEPTED, LPARAM(m_participant));
}

// ---- Connecting side

void BCChatHandshakeSocket::OnReply(BCChatFrameReader& in)
{
    // The parts must be read in the order OnHello wrote them: welcome, address block, participant
    // list.
    const BCChatWelcome welcome = ReadChatWelcome(in);
    m_participant->m_chatVersion = welcome.chatVersion;
    m_address->m_uin = welcome.uin;
    m_address->SetText(welcome.nick);
    m_participant->SetPenColor(welcome.pen);
    m_participant->SetBackColor(welcome.back);
    if (m_address->m_version >= BC_CHAT_PROTOCOL_VERSION || welcome.chatVersion > 99) {
        BCChatFont font;
        ReadChatAddressBlock(in, *m_address, font);
        ApplyFont(font);
    }
    // A member other than the host sends its list too; only the host's
    // is read.
    if (m_chatState == BC_CHAT_TO_HOST)
        ReadParticipantList(in, m_address->m_version >= BC_CHAT_PROTOCOL_VERSION);
    // The list events reach the window at once, and its handler may have ended this connection.
    if (m_reported)
        return;
    if (m_address->m_version < BC_CHAT_PROTOCOL_VERSION) {
        Event(BC_CHAT_EV_JOINED, LPARAM(m_participant));
        return;
    }
    m_send.Seek(0);
    WriteChatAddressBlock(m_send, *m_settings, OwnFont());
    QueuePacket(BC_CHAT_SEND_ADDRESS, 1);
}

void BCChatHandshakeSocket::ReadParticipantList(BCChatFrameReader& in, bool full)
{
    const int count = in.U8();
    bool listed = false;
    for (int i = 0; i < count; ++i) {
        // Read before any check, so a skipped entry still moves the reader to the next one.
        const BCChatListRecord record = ReadChatListRecord(in, full);
        // A zero number identifies nobody, so such a record is matched by its endpoint alone.
        const uint32_t uin = record.endpoint.m_uin;
        // Neither the owner nor someone already here is contacted twice.
        if ((uin != 0 && (uin == m_settings->m_uin || uin == m_address->m_uin || m_room->HasParticipant(uin)))
            || m_room->FindListed(record.endpoint))
            continue;
        auto* address = new BCPeerAddress;
        static_cast<BCPeerEndpoint&>(*address) = record.endpoint;
        auto* p = new BCChatParticipant(m_room);
        p->SetAddress(address);
        p->m_chatVersion = record.chatVersion;
        // The window has to take over the new member, since nothing here keeps or deletes it.
        Event(BC_CHAT_EV_LISTED, LPARAM(p));
        listed = true;
    }
    // Posted, not sent: connecting starts from the message queue, after the whole list has been
    // announced.
    if (listed)
        ::PostMessageA(m_ownerWindow, B_WM_CHAT_EVENT, BC_CHAT_EV_CONNECT_LISTED, 0);
}
