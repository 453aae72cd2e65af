// The session's rules of reliable delivery in both directions.
#include "BCSessionCore.h"
#include "BCClock.h"
#include "ZCException.h"
#include <algorithm>

namespace {

// Answers that the server sends outside the order of its notices.
bool IsUnorderedAnswer(uint16_t command)
{
    switch (command) {
    case 50:
    case 60:
    case 70:
    case 80:
    case BC_CMD_REGISTRATION_INFO:
    case BC_CMD_REGISTRATION_RESULT:
        return true;
    default:
        return false;
    }
}

// Refusals reported at once, without an acknowledgement.
bool IsRefusal(uint16_t command)
{
    return command == BC_CMD_FORCED_LOGOFF || command == BC_CMD_NOT_LOGGED_IN || command == BC_CMD_ALREADY_CONNECTED;
}

// Packets travel inside window messages as plain pointers, so whoever takes the LPARAM out of the
// message takes over the packet as well.
LPARAM AsParam(BCProtocolPacket* packet) { return reinterpret_cast<LPARAM>(packet); }

} // namespace

// The answered map holds one bit for each 16-bit sequence, 65536 / 8 = 8192 bytes, so no sequence
// can index past its end.
BCSessionCore::BCSessionCore(BCSessionLink& link)
    : m_link(link), m_ack(BC_CMD_ACK, 0), m_keepAlive(BC_CMD_KEEPALIVE, 0), m_ping(BC_CMD_PING, 0),
      m_answered(65536 / 8, 0)
{
}

BCSessionCore::~BCSessionCore()
{
    // The keep-alive is a member that sits in this queue while it waits for its acknowledgement,
    // so it must not be deleted with the heap-allocated requests.
    for (int i = 0; i < m_acks.GetCount(); ++i)
        if (m_acks.GetAt(i) != &m_keepAlive)
            delete m_acks.GetAt(i);
    for (int i = 0; i < m_backlog.GetCount(); ++i)
        delete m_backlog[i];
}

void BCSessionCore::GetTiming(int* a, int* b, int* c, int* d) const
{
    *a = m_a;
    *b = m_b;
    *c = m_c;
    *d = m_d;
}

void BCSessionCore::SetUin(uint32_t uin)
{
    m_uin = uin;
    m_ack.m_uin = uin;
}

// Turns the interval into timer ticks: with a timer period of 5000 ms, 30 seconds give 30 / 5 = 6.
// A period below one second would make the divisor 0, hence the test.
void BCSessionCore::SetPingInterval(int32_t seconds)
{
    m_pingInterval = seconds;
    int tick = int(m_timerPeriod / 1000);
    m_pingPeriod = tick > 0 ? seconds / tick : 0;
}

void BCSessionCore::BeginConnect()
{
    m_deferredSends = 0;
    SetUin(0);
    m_loggedIn = false;
}

void BCSessionCore::Handle(WPARAM code, LPARAM value)
{
    switch (code) {
    case B_SESS_DISCONNECT:
        // A value of 0 reports the waiting requests as failed; any other value deletes them
        // without a report.
        Close(B_USER_DISCONNECTED, value == 0);
        break;
    case B_SESS_SEND:
        Send(reinterpret_cast<BCProtocolPacket*>(value));
        break;
    case B_SESS_SEND_KEEPALIVE:
        SendKeepAlive();
        break;
    case B_SESS_SEND_PING:
        SendPing();
        break;
    case B_SESS_PACKET:
        Receive(reinterpret_cast<BCProtocolPacket*>(value), true);
        break;
    case B_SESS_SUBPACKET:
        Receive(reinterpret_cast<BCProtocolPacket*>(value), false);
        break;
    case B_SESS_SET_UIN:
        SetUin(uint32_t(value));
        break;
    case B_SESS_SOCKET_CLOSED:
        // Closing comes first, so the reports of failed requests go out before the report that the
        // session is lost.
        Close(B_SOCKS_CLOSE, true);
        m_link.Report(B_SESS_LOST, 0);
        break;
    default:
        break;
    }
}

// The report's body is the connect order's sequence followed by the own address; a reader must
// take them in that order. The report belongs to the command window once it is handed over.
void BCSessionCore::OnConnected(uint16_t connectSequence, uint32_t ownIp)
{
    auto* report = new BCProtocolPacket(B_SESS_CONNECTED, 0);
    report->WriteShort(int16_t(connectSequence));
    report->WriteLong(int32_t(ownIp));
    m_link.Report(B_SESS_CONNECTED, AsParam(report));
    m_link.StartTimer(m_timerPeriod);
    m_timerRunning = true;
}

void BCSessionCore::ResetReceiving()
{
    m_inOrder.Reset();
    std::fill(m_answered.begin(), m_answered.end(), 0);
}

// Takes over the packet. A sequence of 0 marks a new request, which is numbered here; a packet
// that comes back through the message queue keeps its number and lowers the count of deferred
// sends. From here the packet ends up reported as failed, in the backlog, posted again, or waiting
// in m_acks for its acknowledgement.
void BCSessionCore::Send(BCProtocolPacket* packet)
{
    if (!packet)
        return;
    if (packet->m_sequence == 0) {
        packet->m_sequence = m_acks.NextSequence();
        if (m_deferredSends != 0) {
            // Sends that were put off go first, in their order.
            m_link.PostSelf(B_SESS_SEND, AsParam(packet));
            ++m_deferredSends;
            return;
        }
    } else if (m_deferredSends > 0) {
        --m_deferredSends;
    }
    if (!m_link.HasSocket()) {
        m_link.Report(B_SESS_REQUEST_FAILED, AsParam(packet));
        return;
    }
    // The socket exists but is not ready. The packet waits in the backlog until ApplyLoginAnswer
    // posts it again, or until Close fails or drops it.
    if (!m_link.IsSocketConnected()) {
        m_backlog.Append(packet);
        return;
    }
    // While a blocking call runs, the packet goes behind the messages already queued. Counting it
    // makes new requests queue up behind it too, instead of overtaking it.
    if (m_link.IsBlocking()) {
        m_link.PostSelf(B_SESS_SEND, AsParam(packet));
        ++m_deferredSends;
        return;
    }
    if (packet->m_command == BC_CMD_LOGIN)
        ResetReceiving(); // the server numbers a sign-in's answers from 0
    bool sent;
    // Tell() is the write position and so the length of the body just built. A body of exactly one
    // chunk still goes out whole.
    if (packet->Tell() <= BC_PART_CHUNK) {
        sent = SendWhole(packet);
    } else {
        CutIntoParts(packet);
        sent = true;
        BCPacketPartList& parts = *packet->GetParts();
        for (int i = 0; i < parts.GetCount() && sent; ++i)
            sent = m_link.SendPart(*packet, parts[i]) != 0;
    }
    if (!sent) {
        // In neither queue: the core's sweep of pending requests fails it.
        delete packet;
        Close(B_ERROR_WRITING_SOCKET, true);
        m_link.Report(B_SESS_LOST, 0);
        return;
    }
    // Queued only after a successful send, so OnTimer resends nothing that was never sent.
    m_acks.Append(packet);
}

bool BCSessionCore::SendWhole(BCProtocolPacket* packet) { return m_link.SendPacket(*packet) != 0; }

// Describes the body as chunks without copying it. The count rounds up: a body one byte longer
// than two chunks gives 3 parts, the last of them 1 byte long. CheckResend then finds the list on
// the packet and resends by part instead of whole.
void BCSessionCore::CutIntoParts(BCProtocolPacket* packet)
{
    int length = int(packet->Tell());
    int count = (length + BC_PART_CHUNK - 1) / BC_PART_CHUNK;
    auto* parts = new BCPacketPartList;
    int32_t now = int32_t(BCClock::Seconds());
    for (int i = 0; i < count; ++i) {
        BCPacketPart part;
        // The first part keeps the number the request already has; the others take fresh ones, so
        // each part has a sequence of its own.
        part.sequence = i == 0 ? packet->m_sequence : m_acks.NextSequence();
        part.sentTime = now;
        part.offset = uint16_t(BC_PART_CHUNK * i);
        part.length = uint16_t(i < count - 1 ? BC_PART_CHUNK : length - BC_PART_CHUNK * (count - 1));
        part.index = uint8_t(i);
        part.count = uint8_t(count);
        parts->Append(part);
    }
    packet->SetParts(parts);
}

// Each keep-alive gets a new sequence although the same member object is sent every time. A failed
// send ends the session, since the socket can no longer be written.
void BCSessionCore::SendKeepAlive()
{
    m_keepAlive.m_sequence = m_acks.NextSequence();
    if (!m_link.HasSocket() || !m_link.SendPacket(m_keepAlive)) {
        Close(B_ERROR_WRITING_SOCKET, true);
        m_link.Report(B_SESS_LOST, 0);
        return;
    }
    // Removed before it is appended, so that the single object is not in the queue twice when the
    // previous keep-alive is still unanswered.
    m_acks.Remove(&m_keepAlive);
    m_acks.Append(&m_keepAlive);
    m_keepAliveCounter = 0;
}

// A ping is not put in m_acks, so it is not resent, and a failed send has no consequence here.
void BCSessionCore::SendPing()
{
    m_ping.m_sequence = m_acks.NextSequence();
    if (m_link.HasSocket())
        m_link.SendPacket(m_ping);
}

// Runs once per timer period: overdue requests first, then the keep-alive, then the ping.
void BCSessionCore::OnTimer()
{
    for (int i = m_acks.GetCount() - 1; i >= 0; --i) {
        // The queue can shrink while it is being walked, so the index is checked again before use.
        if (i >= m_acks.GetCount())
            continue;
        // A result of 0 means Close has run and emptied the queue, so neither the walk nor the
        // keep-alive may go on.
        if (!CheckResend(m_acks.GetAt(i)))
            return;
    }
    // A negative counter, as Close leaves it, switches keep-alives off. With the default period of
    // 9 the ninth tick posts one, and that tick sends no ping.
    if (m_keepAliveCounter >= 0 && ++m_keepAliveCounter >= m_keepAlivePeriod) {
        m_keepAliveCounter = 0;
        m_keepAlive.Seek(0);
        m_keepAlive.SetTries(0);
        m_keepAlive.m_uin = m_uin;
        m_link.PostSelf(B_SESS_SEND_KEEPALIVE, AsParam(&m_keepAlive));
        return;
    }
    // Pings go out only when their interval is positive and shorter than m_a, the keep-alive
    // interval in seconds. With the default of 45, an interval of 30 pings and one of 60 does not.
    if (m_pingInterval > 0 && m_pingInterval < m_a && ++m_pingCounter >= m_pingPeriod) {
        m_pingCounter = 0;
        m_ping.Seek(0);
        m_ping.m_uin = m_uin;
        m_link.PostSelf(B_SESS_SEND_PING, AsParam(&m_ping));
    }
}

// Resends what has waited too long. By default a request is overdue after 10 seconds and the
// keep-alive after 5, and one that has already used 5 tries closes the session. After a return of
// 0 the packet must not be touched, because Close has given it away or deleted it.
int BCSessionCore::CheckResend(BCProtocolPacket* packet)
{
    int32_t now = int32_t(BCClock::Seconds());
    BCPacketPartList* parts = packet->GetParts();
    if (!parts) {
        bool keepAlive = packet == &m_keepAlive;
        if (packet->SecondsSinceSent() < (keepAlive ? m_b : m_c))
            return 1;
        if (packet->m_tries >= m_d) {
            Close(keepAlive ? B_KEEPALIVE_ACK : B_MESSAGE_ACK, true);
            m_link.Report(B_SESS_LOST, 0);
            return 0;
        }
        packet->CountTry();
        // A repeated sign-in makes the server number its answers from 0 again, so what was
        // remembered of the earlier numbering has to go.
        if (packet->m_command == BC_CMD_LOGIN)
            ResetReceiving();
        if (keepAlive)
            m_keepAliveCounter = 0;
        if (!m_link.HasSocket() || !SendWhole(packet)) {
            Close(B_ERROR_WRITING_SOCKET, true);
            m_link.Report(B_SESS_LOST, 0);
            return 0;
        }
        return 1;
    }
    // Every part has its own clock and tries, so only the overdue ones are sent again, and one
    // part out of tries is enough to close the session.
    for (int p = 0; p < parts->GetCount(); ++p) {
        BCPacketPart& part = (*parts)[p];
        if (now - part.sentTime < m_c)
            continue;
        if (part.tries >= m_d) {
            Close(B_MESSAGE_ACK, true);
            m_link.Report(B_SESS_LOST, 0);
            return 0;
        }
        ++part.tries;
        part.sentTime = now;
        if (!m_link.HasSocket() || !m_link.SendPart(*packet, part)) {
            Close(B_ERROR_WRITING_SOCKET, true);
            m_link.Report(B_SESS_LOST, 0);
            return 0;
        }
    }
    return 1;
}

// Takes over the packet. Entries unpacked from a container come with fromServer false: they
// neither clear the tries nor count as acknowledgements of requests.
void BCSessionCore::Receive(BCProtocolPacket* packet, bool fromServer)
{
    if (!packet)
        return;
    if (fromServer) {
        // Tries only: renewing the sent time too would keep a lost request
        // from ever being resent while notices flow.
        m_acks.ClearTries();
        if (packet->m_command == BC_CMD_ACK) {
            // The acknowledged request goes to the command window, which then owns it. The
            // keep-alive is a member and stays here.
            if (BCProtocolPacket* done = m_acks.MatchAck(packet->m_sequence))
                if (done != &m_keepAlive)
                    m_link.Report(B_SESS_REQUEST_ACKED, AsParam(done));
            delete packet;
            return;
        }
    }
    uint16_t command = packet->m_command;
    if (command == BC_CMD_CONTAINER) {
        // The container itself is not acknowledged here. Its entries come back through Receive one
        // by one and are acknowledged under their own sequences.
        if (m_inOrder.IsNew(packet->m_sequence))
            UnpackContainer(packet);
        delete packet;
        return;
    }
    // The timing is applied on arrival, ahead of the ordering; the packet then goes on through the
    // order queue to the command window.
    if (command == BC_CMD_LOGIN_ANSWER)
        ApplyLoginAnswer(packet);
    if (IsRefusal(command)) {
        m_link.Report(B_SESS_PACKET, AsParam(packet));
        return;
    }
    if (IsUnorderedAnswer(command)) {
        uint16_t s = packet->m_sequence;
        // One bit per sequence: 19 is bit 3 of byte 2. The acknowledgement goes out even for a
        // copy already seen, since the server repeats an answer whose acknowledgement was lost.
        bool seen = (m_answered[s / 8] >> (s % 8)) & 1;
        if (!Acknowledge(*packet)) {
            delete packet;
            return;
        }
        if (seen) {
            delete packet;
            return;
        }
        m_answered[s / 8] = uint8_t(m_answered[s / 8] | (1 << (s % 8)));
        m_link.Report(B_SESS_PACKET, AsParam(packet));
        return;
    }
    // A busy answer before sign-in is put in order like the rest but is not acknowledged.
    bool acknowledge = !(command == BC_CMD_BUSY && !m_loggedIn);
    // Copies of packets already taken pass this limit, because they still need their
    // acknowledgement repeated. Sequence 65535 passes as well and is left to Insert.
    if (m_inOrder.GetCount() >= BC_IN_ORDER_LIMIT && m_inOrder.IsNew(packet->m_sequence)
        && packet->m_sequence != 65535) {
        delete packet; // neither acked nor kept: the server sends it again
        return;
    }
    if (acknowledge && !Acknowledge(*packet)) {
        delete packet;
        return;
    }
    int inserted = m_inOrder.Insert(packet);
    // A negative result means the sequence cannot be placed. This ends the session with a report
    // of its own instead of B_SESS_LOST.
    if (inserted < 0) {
        delete packet;
        Close(B_MAX_SERIAL, true);
        m_link.Report(B_SESS_OUT_OF_RANGE, 0);
        return;
    }
    if (inserted > 0)
        Deliver();
}

// Reuses the one acknowledgement packet with the sequence of the received one. On false the
// session is already closed, so callers must delete their packet and return.
bool BCSessionCore::Acknowledge(const BCProtocolPacket& packet)
{
    m_ack.Seek(0);
    m_ack.m_sequence = packet.m_sequence;
    m_ack.m_uin = m_uin;
    if (m_link.HasSocket() && m_link.SendPacket(m_ack))
        return true;
    Close(B_ERROR_WRITING_SOCKET, true);
    m_link.Report(B_SESS_LOST, 0);
    return false;
}

void BCSessionCore::ApplyLoginAnswer(BCProtocolPacket* packet)
{
    const int at = 22;
    // The four timing values are shorts at offsets 22 to 29, so the body must hold at least 30
    // bytes; a shorter answer leaves the current timing in place.
    if (packet->GetCapacity() >= at + 8) {
        packet->Seek(at);
        int a = packet->ReadShort();
        int b = packet->ReadShort();
        int c = packet->ReadShort();
        int d = packet->ReadShort();
        // Values that would divide by zero or never resend keep the defaults.
        if (a > 0 && b > 0 && c > 0 && d > 0) {
            m_a = a;
            m_b = b;
            m_c = c;
            m_d = d;
        }
    }
    // The timer ticks at the shorter of the two intervals, and the periods are counted in ticks.
    // With 45 and 5 a tick is 5 seconds and the keep-alive period 45 / 5 = 9; a ping interval of
    // 30 gives 30 / 5 - 1 = 5.
    int m = std::min(m_a, m_b);
    m_keepAlivePeriod = m_a / m;
    m_pingPeriod = m_pingInterval / m - 1;
    if (m_timerRunning && UINT(m * 1000) != m_timerPeriod) {
        m_timerPeriod = UINT(m * 1000);
        m_link.StopTimer();
        m_link.StartTimer(m_timerPeriod);
    }
    // Posted in the order they were queued, so each passes through Send again. The messages now
    // carry the packets, so the list is emptied without deleting them.
    for (int i = 0; i < m_backlog.GetCount(); ++i)
        m_link.PostSelf(B_SESS_SEND, AsParam(m_backlog[i]));
    m_backlog.Free();
    m_keepAliveCounter = 0;
    m_loggedIn = true;
    packet->Seek(0);
}

// The body is a count byte, then for each entry a two-byte length, low byte first, and a whole
// packet with its header. Length bytes 2A 00 announce 42 bytes. Entries before a bad one have
// already been posted and stay valid.
void BCSessionCore::UnpackContainer(BCProtocolPacket* container)
{
    int size = container->GetCapacity();
    const uint8_t* body = container->GetBuffer();
    if (size < 1)
        return;
    int count = body[0];
    int at = 1;
    for (int i = 0; i < count; ++i) {
        if (size - at < 2)
            return;
        int length = body[at] | (body[at + 1] << 8);
        at += 2;
        // An entry that does not hold what it announces ends the unpacking.
        if (length > size - at || length < 6)
            return;
        uint16_t version = uint16_t(body[at] | (body[at + 1] << 8));
        if (length < BCProtocolPacket::HeaderLength(version))
            return;
        auto* inner = new BCProtocolPacket;
        inner->ParseHeader(body + at, length);
        inner->Seek(0);
        m_link.PostSelf(B_SESS_SUBPACKET, AsParam(inner));
        at += length;
    }
}

// Hands over packets while the head continues the last delivered sequence. With 4 delivered and 5,
// 6 and 8 queued, 5 and 6 go out and 8 waits for 7.
void BCSessionCore::Deliver()
{
    while (m_inOrder.GetCount() > 0) {
        BCProtocolPacket* first = m_inOrder.GetAt(0);
        if (int32_t(first->m_sequence) != m_inOrder.GetLast() + 1)
            return;
        if (first->m_command == BC_CMD_MULTIPART) {
            if (!DeliverParts())
                return;
            continue;
        }
        m_inOrder.TakeFirst();
        m_inOrder.Advance(1);
        m_link.Report(B_SESS_PACKET, AsParam(first));
    }
}

// Joins a run only when all of it is queued: with 9 delivered and a count of 3, sequences 10, 11
// and 12 must be there. A first part too short to hold its count is treated as broken.
int BCSessionCore::DeliverParts()
{
    BCProtocolPacket* first = m_inOrder.GetAt(0);
    int count = first->GetCapacity() >= BC_PART0_PREFIX ? first->PartCount() : 0;
    // A run is whole when the next count sequences are queued, each an 870
    // whose index is its place and whose count is the first one's.
    int good = 0;
    bool broken = count < 1;
    for (int i = 0; !broken && i < count; ++i) {
        if (i >= m_inOrder.GetCount())
            return 0;
        BCProtocolPacket* part = m_inOrder.GetAt(i);
        if (int32_t(part->m_sequence) != m_inOrder.GetLast() + 1 + i)
            return 0; // not all there yet
        if (part->m_command != BC_CMD_MULTIPART || part->GetCapacity() < BC_PART_HEADER_SIZE || part->PeekByte(0) != i
            || part->PeekByte(1) != count) {
            broken = true;
            break;
        }
        ++good;
    }
    // If the third packet does not fit, the two good ones are dropped and the third becomes the
    // head, to be judged by itself. At least one is dropped, or Deliver would loop on the same
    // head for ever.
    if (broken) {
        // Drop the parts that belong to the broken run and go on.
        int drop = std::max(good, 1);
        for (int i = 0; i < drop; ++i)
            delete m_inOrder.TakeFirst();
        m_inOrder.Advance(drop);
        return 1;
    }
    // The first part carries the joined packet's real header in its body, so the command and the
    // other header fields are valid for the copy only after this call.
    first->ReadHeaderFromBody();
    auto* joined = new BCProtocolPacket(first->m_command, first->m_sequence);
    joined->m_version = first->m_version;
    joined->m_requestSequence = first->m_requestSequence;
    joined->m_uin = first->m_uin;
    joined->m_check = first->m_check;
    if (first->Tell() > 0)
        joined->WriteBlock(first->GetBuffer(), int(first->Tell()));
    delete m_inOrder.TakeFirst();
    for (int i = 1; i < count; ++i) {
        BCProtocolPacket* part = m_inOrder.TakeFirst();
        int length = part->GetCapacity() - BC_PART_HEADER_SIZE;
        if (length > 0)
            joined->WriteBlock(part->GetBuffer() + BC_PART_HEADER_SIZE, length);
        delete part;
    }
    // Every part used up a sequence, so the run moves the last delivered number by the full count,
    // from 9 to 12 for three parts.
    m_inOrder.Advance(count);
    joined->Seek(0);
    m_link.Report(B_SESS_PACKET, AsParam(joined));
    return 1;
}

// Sent once and not queued for an acknowledgement, as the socket is closed right after. The text
// comes before the reason number and is left out when the reason has none.
void BCSessionCore::SendLogoff(uint16_t reason)
{
    if (!m_link.HasSocket() || !m_link.IsSocketConnected())
        return;
    BCProtocolPacket logoff(BC_CMD_LOGOFF, 0);
    logoff.m_uin = m_uin;
    if (const char* text = CloseReasonText(reason))
        logoff.WriteString(text);
    logoff.WriteShort(int16_t(reason));
    m_link.SendPacket(logoff);
}

void BCSessionCore::FailOrDrop(BCProtocolPacket* packet, bool fail)
{
    if (packet == &m_keepAlive)
        return;
    packet->FreeAttachment();
    if (fail)
        m_link.Report(B_SESS_REQUEST_FAILED, AsParam(packet));
    else
        delete packet;
}

// The order matters: the logoff needs both the UIN and an open socket, so it precedes clearing the
// one and closing the other. With the UIN at 0 a second Close sends no logoff. The queued packets
// are reported or deleted first, and only then are the lists that point to them emptied.
void BCSessionCore::Close(uint16_t reason, bool failWaiting)
{
    m_link.ForgetLookup();
    if (m_uin != 0) {
        SendLogoff(reason);
        SetUin(0);
    }
    if (m_timerRunning) {
        m_link.StopTimer();
        m_timerRunning = false;
    }
    m_loggedIn = false;
    m_link.CancelBlocking();
    m_link.CloseSocket();
    ResetReceiving();
    m_keepAliveCounter = -1;
    for (int i = m_acks.GetCount() - 1; i >= 0; --i)
        FailOrDrop(m_acks.GetAt(i), failWaiting);
    for (int i = m_backlog.GetCount() - 1; i >= 0; --i)
        FailOrDrop(m_backlog[i], failWaiting);
    m_acks.Reset();
    m_backlog.Free();
}
