// The test link of the session.
#include "SessionTestLink.h"
#include "BCClock.h"
#include "SessionDatagrams.h"

// Lets a session core run without a socket or a window: the packets and parts it sends are
// serialised into sent, its reports pile up in reports, and its orders to itself wait in posted
// until Pump hands them back. The clock functions work in whole seconds, and freezing sets the
// seconds and the millisecond counter from one number.
void FreezeSessionClock(int64_t seconds) { BCClock::Freeze(seconds, uint64_t(seconds) * 1000); }

void AdvanceSessionClock(int64_t seconds) { BCClock::Advance(uint64_t(seconds) * 1000); }

void ReleaseSessionClock() { BCClock::Release(); }

static Bytes StreamBytes(ZCMemoryStream& stream)
{
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.Tell());
}

SessionTestLink::~SessionTestLink()
{
    ClearReports();
    for (const SessionMessage& m : posted)
        if (m.code == B_SESS_SUBPACKET)
            delete m.Packet();
}

int SessionTestLink::SendPacket(BCProtocolPacket& packet)
{
    // With failSends at 2 the first two sends return 0 and store nothing, and the third is kept;
    // SendPart draws on the same count.
    if (failSends > 0) {
        --failSends;
        return 0;
    }
    ZCMemoryStream out;
    WritePacketDatagram(out, packet);
    sent.push_back({StreamBytes(out)});
    return 1;
}

int SessionTestLink::SendPart(BCProtocolPacket& packet, const BCPacketPart& part)
{
    if (failSends > 0) {
        --failSends;
        return 0;
    }
    ZCMemoryStream out;
    WritePartDatagram(out, packet, part);
    sent.push_back({StreamBytes(out)});
    return 1;
}

void SessionTestLink::Pump(BCSessionCore& core)
{
    while (!posted.empty()) {
        // Copied and removed before the call, so orders posted while Handle runs join the end of
        // the queue and are handled by this same loop.
        SessionMessage m = posted.front();
        posted.pop_front();
        core.Handle(m.code, m.value);
    }
}

std::vector<uint16_t> SessionTestLink::SentCommands() const
{
    std::vector<uint16_t> commands;
    for (const SentDatagram& d : sent)
        commands.push_back(d.Command());
    return commands;
}

std::vector<WPARAM> SessionTestLink::ReportCodes() const
{
    std::vector<WPARAM> codes;
    for (const SessionMessage& m : reports)
        codes.push_back(m.code);
    return codes;
}

void SessionTestLink::ClearReports()
{
    for (const SessionMessage& m : reports) {
        if (m.code == B_SESS_PACKET || m.code == B_SESS_REQUEST_FAILED || m.code == B_SESS_REQUEST_ACKED
            || m.code == B_SESS_CONNECTED)
            delete m.Packet();
    }
    reports.clear();
}

BCProtocolPacket* ServerPacket(uint16_t command, uint16_t sequence, const Bytes& body)
{
    // Command and sequence go in low byte first: command 1000 becomes 0xE8, 3. The ten zeros fill
    // the header to its 16 bytes.
    Bytes d = {3,
               0,
               uint8_t(command),
               uint8_t(command >> 8),
               uint8_t(sequence),
               uint8_t(sequence >> 8),
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0};
    d.insert(d.end(), body.begin(), body.end());
    auto* packet = new BCProtocolPacket;
    packet->ParseHeader(d.data(), int(d.size()));
    packet->Seek(0);
    return packet;
}
