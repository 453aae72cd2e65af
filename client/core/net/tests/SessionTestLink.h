// A session link for tests: datagrams are kept as bytes, reports and
// orders to the window are kept in lists, and the wall clock is a counter
// the test moves.
#pragma once
#include "BCSessionCore.h"
#include <cstdint>
#include <deque>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct SessionMessage {
    WPARAM code;
    LPARAM value;
    BCProtocolPacket* Packet() const { return reinterpret_cast<BCProtocolPacket*>(value); }
};

// Fields of a datagram as the server reads them.
struct SentDatagram {
    Bytes bytes;
    uint16_t Command() const { return uint16_t(bytes[2] | (bytes[3] << 8)); }
    uint16_t Sequence() const { return uint16_t(bytes[4] | (bytes[5] << 8)); }
    uint32_t Uin() const { return uint32_t(bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (bytes[11] << 24)); }
    Bytes Body() const { return Bytes(bytes.begin() + 16, bytes.end()); }
};

class SessionTestLink : public BCSessionLink {
public:
    ~SessionTestLink() override;
    bool HasSocket() override { return hasSocket; }
    bool IsSocketConnected() override { return connected; }
    int SendPacket(BCProtocolPacket& packet) override;
    int SendPart(BCProtocolPacket& packet, const BCPacketPart& part) override;
    bool IsBlocking() override { return blocking; }
    void CancelBlocking() override {}
    void CloseSocket() override { ++closes; }
    void ForgetLookup() override {}
    void Report(WPARAM code, LPARAM value) override { reports.push_back({code, value}); }
    void PostSelf(WPARAM code, LPARAM value) override { posted.push_back({code, value}); }
    void StartTimer(UINT period) override { timerPeriod = period; }
    void StopTimer() override { timerPeriod = 0; }

    // Hands the orders the core posted to itself back to it, in order.
    void Pump(BCSessionCore& core);
    std::vector<uint16_t> SentCommands() const;
    std::vector<WPARAM> ReportCodes() const;
    // Deletes the packets of the reports and forgets them.
    void ClearReports();
    void ClearSent() { sent.clear(); }

    bool hasSocket = true;
    bool connected = true;
    bool blocking = false;
    int failSends = 0; // sends that fail before the next succeeds
    int closes = 0;
    UINT timerPeriod = 0;
    std::vector<SentDatagram> sent;
    std::vector<SessionMessage> reports;
    std::deque<SessionMessage> posted;
};

// The wall clock the packets and the session read.
void FreezeSessionClock(int64_t seconds);
void AdvanceSessionClock(int64_t seconds);
void ReleaseSessionClock();

// A datagram from the server: 16-byte header and body.
BCProtocolPacket* ServerPacket(uint16_t command, uint16_t sequence, const Bytes& body = {});
