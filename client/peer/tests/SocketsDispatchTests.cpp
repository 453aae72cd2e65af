// The Sockets Window's rules against a scripted set of connections: one
// connection per UIN with requests queued in arrival order, replies and
// cancels without opening anything, peers closing beside a second
// connection, and the idle sweep on the frozen clock.
#include "BCClock.h"
#include "BCNetSettings.h"
#include "BCSocketsDispatch.h"
#include "PeerCodes.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dispatch makes the decisions and this host records what it was told to do: frames sent,
// codes posted, connections opened. A new link is only listed, not connected, so each test moves
// it on by hand with OnConnected, OnFailedBeforeConnected, OnClosedByPeer or OnTick. Packets go
// into the dispatch as raw pointers and come back through PostToOwner, where they wait in results
// until Codes() deletes them. The canOpen, sendWorks and ownerType switches have to be set before
// the order they should affect.
struct ScriptedHost : BCSocketsHost {
    std::vector<std::unique_ptr<BCPeerLink>> links;
    std::vector<std::pair<uint32_t, int16_t>> sent; // (UIN, sequence) of each frame
    std::vector<std::pair<int, LPARAM>> results;
    int opened = 0;
    bool canOpen = true;
    bool sendWorks = true;
    uint8_t ownerType = BC_CONN_INCOMING;

    std::vector<BCPeerLink*> Connections() override
    {
        // A fresh list of raw pointers for each call; an entry is dead once CloseAndDelete has
        // taken its link.
        std::vector<BCPeerLink*> out;
        for (auto& l : links)
            out.push_back(l.get());
        return out;
    }
    BCPeerLink* OpenConnection(const BCPeerPacket& packet) override
    {
        if (!canOpen)
            return nullptr;
        ++opened;
        // The vector owns the link. Growing it moves the unique_ptrs but not the links, so a
        // pointer from Link() holds until that link is erased.
        links.emplace_back(new BCPeerLink());
        links.back()->uin = packet.m_peerUin;
        links.back()->requestMode = true;
        return links.back().get();
    }
    bool Send(BCPeerLink& link, const BCProtocolPacket& packet) override
    {
        // The sequence is kept as a signed value, so the 65535 stored in the packet is compared as
        // -1.
        if (sendWorks)
            sent.push_back({link.uin, int16_t(packet.m_requestSequence)});
        return sendWorks;
    }
    void CloseAndDelete(BCPeerLink* link) override
    {
        // Erasing the unique_ptr destroys the link, so neither the dispatch nor a test may use the
        // pointer afterwards.
        links.erase(std::remove_if(links.begin(), links.end(), [&](auto& l) { return l.get() == link; }), links.end());
    }
    void PostToOwner(int code, LPARAM value) override { results.push_back({code, value}); }
    uint8_t OwnerConnectionType() const override { return ownerType; }
    uint32_t OwnerIp() const override { return 0x0A000001; }

    // With two links under one UIN this finds the one added first.
    BCPeerLink* Link(uint32_t uin)
    {
        for (auto& l : links)
            if (l->uin == uin)
                return l.get();
        return nullptr;
    }
    // The codes posted, deleting the packets that came back.
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (auto& r : results) {
            codes.push_back(r.first);
            // BC_SOCK_LOST carries a UIN in place of a pointer, and deleting that would crash.
            // Since results is emptied below, each call reports only what was posted since the one
            // before.
            if (r.first != BC_SOCK_LOST)
                delete reinterpret_cast<BCPeerPacket*>(r.second);
        }
        results.clear();
        return codes;
    }
};

// The default address differs from the host's 0x0A000001, so a request counts as coming from
// elsewhere unless a case passes the same one.
BCPeerPacket* Request(uint32_t uin, int16_t sequence, uint8_t type = BC_CONN_INCOMING, uint32_t ip = 0x0A000002)
{
    BCPeerPacket* p = new BCPeerPacket(uin, B_PEER_REQUEST);
    p->m_requestSequence = uint16_t(sequence);
    p->m_peerConnectionType = type;
    p->m_peerIp = ip;
    return p;
}

using Sent = std::vector<std::pair<uint32_t, int16_t>>;

} // namespace

TEST(SocketsDispatch, RequestsWaitForOneConnectionAndLeaveInOrder)
{
    ScriptedHost host;
    BCSocketsDispatch dispatch(host);
    dispatch.OnRequest(Request(7, -1));
    dispatch.OnRequest(Request(7, -2));
    dispatch.OnRequest(Request(7, -3));
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(dispatch.GetPendingCount(), 3);
    EXPECT_TRUE(host.sent.empty());
    dispatch.OnConnected(host.Link(7));
    // All three leave on the single OnConnected call, oldest first, and each is then answered with
    // its own 123.
    EXPECT_EQ(host.sent, (Sent{{7, -1}, {7, -2}, {7, -3}}));
    EXPECT_EQ(host.Codes(), (std::vector<int>{123, 123, 123}));
    dispatch.OnRequest(Request(7, -4)); // connected: straight out
    EXPECT_EQ(host.sent.back(), (std::pair<uint32_t, int16_t>{7, -4}));
    EXPECT_EQ(host.Codes(), (std::vector<int>{123}));
}

TEST(SocketsDispatch, WhatCannotBeSentComesBack)
{
    // A code of -1 means that nothing is posted: the request stays queued and one connection is
    // opened. The other cases expect exactly that code and no connection.
    struct {
        const char* name;
        uint8_t peerType, ownerType;
        uint32_t peerIp;
        bool canOpen;
        int code;
    } cases[] = {
        {"peer takes no connections", 3, BC_CONN_INCOMING, 0x0A000002, true, 122},
        {"both behind firewalls, elsewhere", 1, 1, 0x0A000002, true, 142},
        {"both behind firewalls, same address", 1, 1, 0x0A000001, true, -1},
        {"socket cannot be made", 4, BC_CONN_INCOMING, 0x0A000002, false, 122},
    };
    for (auto& c : cases) {
        ScriptedHost host;
        // Both switches are set before the request, because the dispatch decides during OnRequest.
        host.ownerType = c.ownerType;
        host.canOpen = c.canOpen;
        BCSocketsDispatch dispatch(host);
        dispatch.OnRequest(Request(7, -1, c.peerType, c.peerIp));
        std::vector<int> codes = host.Codes();
        if (c.code < 0) {
            EXPECT_TRUE(codes.empty()) << c.name;
            EXPECT_EQ(host.opened, 1) << c.name;
        } else {
            EXPECT_EQ(codes, std::vector<int>{c.code}) << c.name;
            EXPECT_EQ(host.opened, 0) << c.name;
        }
    }
    // A reply without a connection fails at once and opens nothing.
    ScriptedHost host;
    BCSocketsDispatch dispatch(host);
    BCPeerPacket* reply = new BCPeerPacket(9, B_PEER_ACK);
    dispatch.OnReply(reply);
    EXPECT_EQ(host.Codes(), std::vector<int>{122});
    EXPECT_EQ(host.opened, 0);
    // A connection that breaks before it stands fails what waits for it.
    dispatch.OnRequest(Request(9, -5));
    dispatch.OnRequest(Request(9, -6));
    dispatch.OnFailedBeforeConnected(host.Link(9));
    EXPECT_EQ(host.Codes(), (std::vector<int>{122, 122}));
    // The broken link is removed together with the two requests that waited for it.
    EXPECT_EQ(host.Link(9), nullptr);
}

TEST(SocketsDispatch, CancelsAndDrops)
{
    ScriptedHost host;
    BCSocketsDispatch dispatch(host);
    dispatch.OnRequest(Request(7, -1));
    dispatch.OnRequest(Request(7, -2));
    // Cancel of a queued request: 121, nothing sent, the connection stays for -2.
    BCPeerPacket* cancel = new BCPeerPacket(7, B_PEER_CANCEL);
    // Stored as 65535, the same 16 bits that Request() stores for -1, so the two match.
    cancel->m_requestSequence = uint16_t(-1);
    dispatch.OnCancel(cancel);
    // Two packets are involved, the queued request and the cancel, but just one code comes back.
    EXPECT_EQ(host.Codes(), std::vector<int>{121});
    EXPECT_TRUE(host.sent.empty());
    ASSERT_NE(host.Link(7), nullptr);
    // A cancel naming the sequence under another UIN touches nothing queued.
    BCPeerPacket* stranger = new BCPeerPacket(8, B_PEER_CANCEL);
    stranger->m_requestSequence = uint16_t(-2);
    dispatch.OnCancel(stranger);
    // The cancel is still answered with 121 although it removed nothing; the pending count shows
    // that -2 under UIN 7 was left alone.
    EXPECT_EQ(host.Codes(), std::vector<int>{121});
    EXPECT_EQ(dispatch.GetPendingCount(), 1);
    // Dropping the last queued request closes the connection being made.
    dispatch.OnDrop(-2);
    EXPECT_EQ(dispatch.GetPendingCount(), 0);
    EXPECT_EQ(host.Link(7), nullptr);
    // Unlike a cancel, a drop is silent: no code is posted for the request or for the closed
    // connection.
    EXPECT_TRUE(host.Codes().empty());

    // Over a standing connection the cancel goes to the peer: 120.
    dispatch.OnRequest(Request(7, -3));
    dispatch.OnConnected(host.Link(7));
    // Takes away the 123 of the request just sent, so that the next check sees only the answer to
    // the cancel.
    host.Codes();
    BCPeerPacket* late = new BCPeerPacket(7, B_PEER_CANCEL);
    late->m_requestSequence = uint16_t(-3);
    dispatch.OnCancel(late);
    EXPECT_EQ(host.Codes(), std::vector<int>{120});
    EXPECT_EQ(host.sent.back(), (std::pair<uint32_t, int16_t>{7, -3}));
}

TEST(SocketsDispatch, PeerClosingBesideASecondConnection)
{
    ScriptedHost host;
    BCSocketsDispatch dispatch(host);
    dispatch.OnRequest(Request(7, -1));
    // Fetched before the second link exists, while UIN 7 still names only one.
    BCPeerLink* outgoing = host.Link(7);
    // An accepted connection from the same peer.
    host.links.emplace_back(new BCPeerLink());
    BCPeerLink* accepted = host.links.back().get();
    accepted->uin = 7;
    // Set directly and not through OnConnected, so the queued request stays queued for the
    // outgoing link.
    accepted->connected = true;
    dispatch.OnClosedByPeer(accepted);
    EXPECT_TRUE(host.Codes().empty()) << "the queued request still has its connection";
    EXPECT_EQ(dispatch.GetPendingCount(), 1);
    // Now no link to UIN 7 is left, so the request fails with 122 first and the loss of the peer,
    // 105 with its UIN, follows.
    dispatch.OnClosedByPeer(outgoing);
    // Codes and values are read from a copy; the packet behind the first value is deleted by the
    // Codes() call at the end.
    std::vector<std::pair<int, LPARAM>> results = host.results;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].first, 122);
    EXPECT_EQ(results[1].first, 105);
    EXPECT_EQ(results[1].second, 7);
    host.Codes();
}

TEST(SocketsDispatch, IdleConnectionsCloseOnlyAfterFortyTicks)
{
    // From here on time moves only through Advance, which makes the limits below exact to the
    // millisecond.
    BCClock::Freeze(1700000000, 10000000);
    ScriptedHost host;
    BCSocketsDispatch dispatch(host);
    dispatch.OnRequest(Request(7, -1));
    dispatch.OnConnected(host.Link(7));
    host.Codes();
    // The connection is over the idle limit before the first tick, so only the tick count can keep
    // it open through the loop.
    BCClock::Advance(BC_IDLE_MS + 1);
    for (int tick = 1; tick <= BC_IDLE_TICKS; ++tick)
        dispatch.OnTick();
    EXPECT_NE(host.Link(7), nullptr) << "no idle close in the first 40 ticks";
    // Traffic keeps a connection; silence beyond 1800000 ms closes it.
    dispatch.OnRequest(Request(7, -2));
    host.Codes();
    BCClock::Advance(BC_IDLE_MS);
    // Tick 41, the first that may close something. The request -2 restarted the idle time, which
    // is now exactly BC_IDLE_MS, and the limit has to be exceeded, not just reached.
    dispatch.OnTick();
    EXPECT_NE(host.Link(7), nullptr);
    BCClock::Advance(1);
    // One millisecond more makes it BC_IDLE_MS + 1, and this tick closes the link.
    dispatch.OnTick();
    EXPECT_EQ(host.Link(7), nullptr);
    // With nothing queued, the loss is the only result; its value is the UIN itself.
    ASSERT_EQ(host.results.size(), 1u);
    EXPECT_EQ(host.results[0].first, BC_SOCK_LOST);
    EXPECT_EQ(host.results[0].second, 7);
    host.results.clear();
    BCClock::Release();
}
