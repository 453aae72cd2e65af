// Route choice, greetings and SOCKS requests of peer connections.
#include "PeerRoutes.h"
#include <cstring>

// Picks the way to a peer from both ends' connection types, then supplies the bytes each way
// needs: a connect-back record, a greeting or a SOCKS request. ChooseRoute only decides and
// returns a value; it opens nothing and changes no settings. The writers append to the caller's
// stream, and ReadGreeting is the inverse of WriteGreeting, so the two must change together.
BCRouteChoice ChooseRoute(const BCNetSettings& own, uint32_t peerIp, uint32_t peerType)
{
    const BCRouteChoice connectDirect = {BCRouteChoice::CONNECT, BC_ROUTE_DIRECT, 9, 11, 0, 0, 0};
    // The same address as ours: the peer is on our side of any proxy.
    if (peerIp == own.m_ip)
        return connectDirect;
    uint32_t ownType = own.m_connectionType;
    // The record's port is our own in every case; only the address and type vary with the route.
    auto askPeer = [&](int32_t state, int32_t route, int32_t socksState, uint32_t ip, uint8_t type) {
        return BCRouteChoice{BCRouteChoice::ASK_PEER, route, socksState, state, ip, own.m_port, type};
    };
    // Such a peer has to call us: through a BIND on our proxy if we use one, otherwise straight to
    // our address. If neither end can be called, there is no way.
    if (peerType == BC_CONN_NO_INCOMING) {
        if (ownType == BC_CONN_NO_INCOMING)
            return {BCRouteChoice::NO_WAY, BC_ROUTE_DIRECT, 9, 10, 0, 0, 0};
        if (ownType == BC_CONN_SOCKS)
            return {BCRouteChoice::CONNECT, BC_ROUTE_SOCKS_BIND, 3, 11, 0, 0, 0};
        return askPeer(12, BC_ROUTE_DIRECT, 9, own.m_ip, uint8_t(ownType));
    }
    if (peerType == BC_CONN_SOCKS) {
        if (ownType == BC_CONN_NO_INCOMING)
            return askPeer(13, BC_ROUTE_DIRECT, 9, own.m_ip, uint8_t(ownType));
        // With a proxy at both ends the record names our proxy's address rather than our own, and
        // state 13 means the peer answers with an address to connect to.
        if (ownType == BC_CONN_SOCKS)
            return askPeer(13, BC_ROUTE_SOCKS_CONNECT, 3, own.m_socksIp, BC_CONN_NO_INCOMING);
        return askPeer(12, BC_ROUTE_DIRECT, 9, own.m_ip, uint8_t(ownType));
    }
    if (ownType == BC_CONN_SOCKS)
        return {BCRouteChoice::CONNECT, BC_ROUTE_SOCKS_CONNECT, 3, 11, 0, 0, 0};
    return connectDirect;
}

BCProtocolPacket* MakeConnectBackRecord(const BCNetSettings& own, const BCPeerAddress& peer, uint32_t ip, int32_t port,
                                        uint8_t type)
{
    auto* record = new BCProtocolPacket(0, uint16_t(own.m_listenPort));
    record->m_requestSequence = peer.m_version;
    record->WriteLong(int32_t(peer.m_uin));
    record->WriteLong(int32_t(ip));
    record->WriteLong(port);
    record->WriteByte(type);
    record->WriteLong(peer.m_listenPort);
    return record;
}

void WriteGreeting(ZCStream& out, const BCNetSettings& own)
{
    // The field sizes 1+2+2+4+4+4+4+1+4 add up to the 26 bytes that ReadGreeting insists on.
    out.WriteByte(BC_GREETING_MARK);
    out.WriteShort(int16_t(own.m_version));
    out.WriteShort(int16_t(own.m_revision));
    out.WriteLong(own.m_listenPort);
    out.WriteLong(int32_t(own.m_uin));
    out.WriteLong(int32_t(own.m_ip));
    out.WriteLong(int32_t(own.m_realIp));
    out.WriteByte(own.m_connectionType);
    out.WriteLong(own.m_port);
}

namespace {

// Lowest byte first. Each byte is widened to unsigned before the shift, as a top byte of 0x80 or
// more would otherwise run into the sign bit of an int.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

bool ReadGreeting(const uint8_t* frame, int length, BCPeerAddress* peer)
{
    // The length is tested first, so no byte is read from an empty frame and the fixed offsets
    // below stay inside it.
    if (length != BC_GREETING_LENGTH || frame[0] != BC_GREETING_MARK)
        return false;
    peer->m_version = uint16_t(frame[1] | (frame[2] << 8));
    peer->m_revision = uint16_t(frame[3] | (frame[4] << 8));
    peer->m_listenPort = int32_t(Read32(frame + 5));
    peer->m_uin = Read32(frame + 9);
    peer->m_ip = Read32(frame + 13);
    peer->m_realIp = Read32(frame + 17);
    peer->m_connectionType = frame[21];
    peer->m_port = int32_t(Read32(frame + 22));
    peer->m_secondPort = peer->m_port;
    return true;
}

void WriteLegacyGreeting(ZCStream& out, const BCNetSettings& own)
{
    out.WriteLong(int32_t(own.m_uin));
    out.WriteShort(2);
    out.WriteShort(2020);
    out.WriteShort(int16_t(0xFFFF));
    out.WriteLong(int32_t(own.m_uin));
}

void WriteSocks4Request(ZCStream& out, int32_t route, uint32_t peerIp, uint16_t peerPort)
{
    out.WriteByte(4);
    out.WriteByte(route == BC_ROUTE_SOCKS_CONNECT ? 1 : 2);
    // The port goes high byte first: 1080 is sent as 4, 56. The address is copied as it lies in
    // memory, so it must already be in network order.
    out.WriteByte(uint8_t(peerPort >> 8));
    out.WriteByte(uint8_t(peerPort));
    out.WriteBlock(&peerIp, 4);
    out.WriteByte('a');
    // The zero ends the user id.
    out.WriteByte(0);
}

void WriteSocks5Greeting(ZCStream& out, bool authenticate)
{
    out.WriteByte(5);
    out.WriteByte(1);
    out.WriteByte(authenticate ? 2 : 0);
}

bool WriteSocks5Login(ZCStream& out, const char* user, const char* password)
{
    // Both pointers must be non-null. Each length travels in one byte, so 256 would be sent as 0;
    // both are checked before anything is written.
    size_t userLength = strlen(user), passwordLength = strlen(password);
    if (userLength > 255 || passwordLength > 255)
        return false;
    out.WriteByte(1);
    out.WriteByte(uint8_t(userLength));
    out.WriteBlock(user, int(userLength));
    out.WriteByte(uint8_t(passwordLength));
    out.WriteBlock(password, int(passwordLength));
    return true;
}

void WriteSocks5Request(ZCStream& out, int32_t route, uint32_t peerIp, uint16_t peerPort)
{
    out.WriteByte(5);
    out.WriteByte(route == BC_ROUTE_SOCKS_CONNECT ? 1 : 2);
    out.WriteByte(0);
    out.WriteByte(1);
    // Here the address precedes the port, the reverse of SOCKS4; the 1 before it marks an IPv4
    // address.
    out.WriteBlock(&peerIp, 4);
    out.WriteByte(uint8_t(peerPort >> 8));
    out.WriteByte(uint8_t(peerPort));
}
