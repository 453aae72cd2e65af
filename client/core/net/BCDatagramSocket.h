// The client's datagrams to the server: straight over UDP, or through a
// SOCKS5 proxy's UDP relay negotiated on a TCP control connection.
#pragma once
#include "BCPacketConnection.h"

class BCSocksUdpSocket;

// Negotiation with the proxy.
enum BCSocksUdpState : int32_t {
    BC_SOCKS_GREETING_SENT = 4,
    BC_SOCKS_AUTH_SENT = 5,
    BC_SOCKS_ASSOCIATE_SENT = 7,
    BC_SOCKS_RELAY_READY = 9,
    BC_SOCKS_CLOSED = 10,
};

constexpr int BC_MAX_RECEIVED_DATAGRAM = 700;
constexpr int BC_SOCKS_UDP_HEADER = 10;

class BCDatagramSocket : public BCPacketConnection {
public:
    BCDatagramSocket(UINT notify, HWND owner, BCNetSettings* settings, BCPeerAddress* address);
    ~BCDatagramSocket() override;

    void OnReceive(int error) override;
    void OnConnect(int error) override;
    void OnClose(int error) override;
    int QueuePacket(uintptr_t tag, int framed) override;
    int Create(int port) override;
    // 0 when under way or done, -1 on failure.
    int Connect(void* context) override;
    void Reset() override;

    // A datagram that came through the relay.
    void DeliverDatagram(const uint8_t* bytes, int length);
    // Whether a relayed datagram came from the server (address and port in
    // network order).
    bool IsServerAddress(uint32_t address, uint16_t port) const;
    bool IsThroughProxy() const { return m_throughProxy; }
    int GetSocksState() const { return m_socksUdpState; }
    int GetReceivedLength() const { return m_received; }

protected:
    void PostToOwner(WPARAM code);

private:
    void ReadDatagram(int error);
    void ReadSocksReply();
    void StartAssociation();
    // The proxy answered wrongly: the report its close would give.
    void FailNegotiation();

    bool m_throughProxy = false;
    int32_t m_socksUdpState = BC_SOCKS_CLOSED;
    BCSocksUdpSocket* m_relay = nullptr;
    int m_received = 0;
    int m_gathered = 0;
};

// The UDP socket that exchanges encapsulated datagrams with the relay.
class BCSocksUdpSocket : public BCPacketConnection {
public:
    BCSocksUdpSocket(HWND owner, BCDatagramSocket* datagrams);

    void OnReceive(int error) override;
    int Create(int port) override;
    int Connect(void*) override { return 1; }
    // Port in host order; 0 or -1.
    int ConnectRelay(uint32_t address, uint16_t port);
    void OnConnectionLost(int) override {}
    void OnConnected(int) override {}
    void OnSendDone(uintptr_t, int) override {}
    void OnPacket(int) override {}

private:
    BCDatagramSocket* m_datagrams;
};
