// The direct-request wrappers: which order each posts to the sockets
// window, under which key the asking window waits, the contacts block size
// and what a cancel withdraws.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCPeerBody.h"
#include "BCPeerPacket.h"
#include "BCSocketsProxy.h"
#include "CoreState.h"
#include "NetworkThreads.h"
#include "PendingRequests.h"
#include "PeerCodes.h"
#include "Requests.h"
#include "Wnd.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the sockets window was handed.
struct Order {
    WPARAM code;
    // The raw lParam. For requests, replies and cancels it is the address of a packet that
    // WindowProc has already freed, so it must not be followed; for a drop it carries the sequence
    // number itself.
    LPARAM value;
    // These and the fields below stay zero or empty for an order that brings no packet.
    uint16_t command = 0;
    uint32_t peer = 0;
    uint16_t type = 0;
    std::string text;
    // A copy of the packet's whole buffer, taken before the packet is freed, so that a test can
    // still parse it with ReadPeerBody.
    std::vector<uint8_t> bytes;
};

// Stands for the sockets window: keeps every order and frees its packet.
class SocketsStandIn : public CWnd {
public:
    // An order needs a real window handle to be posted to. The window is never shown, so its size
    // and place do not matter.
    SocketsStandIn() { CreateEx(0, nullptr, "sockets", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~SocketsStandIn() override { DestroyWindow(); }
    // Delivers what is waiting for this window through WindowProc, which fills m_orders, then
    // hands the list over. The swap leaves m_orders empty, so each call returns only the orders
    // since the last one.
    std::vector<Order> Take()
    {
        MSG msg;
        while (PeekMessageA(&msg, GetSafeHwnd(), 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::vector<Order> taken;
        taken.swap(m_orders);
        return taken;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != B_MSG_SOCKETS)
            return CWnd::WindowProc(message, wParam, lParam);
        Order order{wParam, lParam};
        // Only these three codes bring a packet pointer in lParam. The drop order brings a plain
        // number, and reading that as a pointer would crash the test.
        if (wParam == BC_SOCK_REQUEST || wParam == BC_SOCK_REPLY || wParam == BC_SOCK_CANCEL) {
            auto* packet = reinterpret_cast<BCPeerPacket*>(lParam);
            order.command = packet->m_command;
            order.peer = packet->m_peerUin;
            // The position is wherever the sender stopped writing, so reading starts again at 0.
            // The leading int is read only to step over it; the 16-bit type and the text follow.
            packet->Seek(0);
            packet->ReadInt();
            order.type = uint16_t(packet->ReadShort());
            // ReadNewString gives the caller an array to delete. A null result becomes an empty
            // string, because std::string cannot be built from null.
            char* text = packet->ReadNewString();
            order.text = text ? text : "";
            delete[] text;
            order.bytes.assign(packet->GetBuffer(), packet->GetBuffer() + packet->GetCapacity());
            // The receiver of the order owns the packet, so it is deleted here once everything
            // needed is copied.
            delete packet;
        }
        m_orders.push_back(order);
        return 0;
    }

private:
    std::vector<Order> m_orders;
};

// Gives each test a sockets window that records orders, a second window that plays the asker, one
// contact from the list and one transient user. The wrappers reach the first window through the
// global g_socketsProxy, so each test gets a new proxy.
class PeerRequests : public testing::Test {
protected:
    void SetUp() override
    {
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        g_socketsProxy = new BCSocketsProxy;
        g_socketsProxy->Attach(m_sockets.GetSafeHwnd());
        g_socketsProxy->Self().uin = 1000;
        m_contact = Listed(2002, "Bo");
        // Goes into g_transientUsers and not into g_contacts, which is what makes the requests to
        // it wait under key 1. The fixture deletes it itself.
        m_transient = new BCContact(LIST_STATE_TEMPORARY, 3003, "Cy", "", "", "", AUTH_AUTHORIZE);
        g_transientUsers.Add(m_transient);
    }
    void TearDown() override
    {
        // The pending entries point at m_asker, so they go while that window still exists.
        g_pendingRequests.ForgetAll();
        g_socketsProxy->Attach(nullptr);
        delete g_socketsProxy;
        g_socketsProxy = nullptr;
        // Orders a test did not take are still in the message queue. Delivering them here lets
        // WindowProc free their packets.
        m_sockets.Take();
        // The list is emptied before the contact is deleted, so it never holds a dead pointer.
        g_transientUsers.RemoveAll();
        delete m_transient;
        ClearCoreState();
    }
    BCContact* Listed(uint32_t uin, const char* nick)
    {
        auto* contact = new BCContact(0, uin, nick, "", "", "", AUTH_AUTHORIZE);
        // The display name is set here because the contacts block is measured and built from it.
        contact->UpdateDisplayName();
        g_contacts.Add(contact);
        return contact;
    }
    // The key under which the window waits for the sequence; -1 for none.
    int32_t KeyOf(int sequence)
    {
        for (int i = 0; i < g_pendingRequests.GetCount(); ++i) {
            BCWindowEntry* entry = g_pendingRequests.EntryAt(i);
            // Only the low 16 bits are compared, as signed numbers, so a sequence matches
            // whichever width it was stored in: 65531 and -5 both compare as -5.
            if (entry->m_window == &m_asker && int16_t(entry->m_subkey) == int16_t(sequence))
                return entry->m_key;
        }
        return -1;
    }

    SocketsStandIn m_sockets;
    SocketsStandIn m_asker;
    BCContact* m_contact = nullptr;
    BCContact* m_transient = nullptr;
};

const uint32_t N = B_PEER_FLAG_NORMAL;

TEST_F(PeerRequests, EachRequestPostsItsOrderAndRegistersTheAskerUnderItsKey)
{
    BCExternalApp game(EXTERNAL_COMMAND, "Game", "game.exe %s", "", "", "c:\\game.exe", "", "", 0);
    struct Case {
        const char* name;
        std::function<int(BCContact*, CWnd*)> send;
        bool transient;
        uint16_t type;
        const char* text;
        int32_t key; // 0: the recipient's own key (UIN, or 1 for a transient user)
    } cases[] = {
        {"message-type event", [](BCContact* u, CWnd* w) { return SendPeerEvent(u, 1, "hi", N, w); }, false, 1, "hi",
         1},
        {"file", [](BCContact* u, CWnd* w) { return SendPeerFileRequest(u, "docs", "a.txt", 99, N, w); }, false, 3,
         "docs", 0},
        {"file to a transient user",
         [](BCContact* u, CWnd* w) { return SendPeerFileRequest(u, "docs", "a.txt", 99, N, w); }, true, 3, "docs", 0},
        {"chat", [](BCContact* u, CWnd* w) { return SendPeerChatRequest(u, "talk?", 4000, "", N, w); }, false, 2,
         "talk?", 0},
        {"external",
         [&](BCContact* u, CWnd* w) { return SendPeerExternalRequest(u, "play", game, nullptr, "", 0, 2040, N, w); },
         true, 10, "play", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BCContact* user = c.transient ? m_transient : m_contact;
        int sequence = c.send(user, &m_asker);
        // A sent request returns a negative sequence; 0 means that nothing was sent.
        EXPECT_LT(sequence, 0);
        // The message-type event waits under its fixed key 1, a request to the listed contact
        // under 2002, and one to the transient user under 1 and not under 3003.
        EXPECT_EQ(KeyOf(sequence), c.key ? c.key : c.transient ? 1 : int32_t(user->m_uin));
        std::vector<Order> orders = m_sockets.Take();
        // An assert and not an expect, because orders[0] is read next.
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].code, WPARAM(BC_SOCK_REQUEST));
        EXPECT_EQ(orders[0].command, B_PEER_REQUEST);
        // The order names the real UIN even for the transient user: 3003 here, although the asker
        // waits under key 1.
        EXPECT_EQ(orders[0].peer, user->m_uin);
        EXPECT_EQ(orders[0].type, c.type);
        EXPECT_EQ(orders[0].text, c.text);
    }
}

TEST_F(PeerRequests, OnlyAServerExtensionCarriesItsParameters)
{
    // Holds the address of a local object, so the array must never delete what it points to. It is
    // emptied at the end of the test for the same reason.
    BCPtrArray parameters;
    BCExternalParam speed("Speed", 1, "fast");
    parameters.Add(&speed);
    for (int32_t type : {EXTERNAL_SERVER_EXTENSION, EXTERNAL_CLIENT_SERVER}) {
        SCOPED_TRACE(type);
        BCExternalApp app(type, "Game", "game.exe", "served.exe", "", "c:\\game.exe", "c:\\served.exe", "", 0);
        // Both types are given the same parameters, so a difference in the body can come only from
        // the type.
        SendPeerExternalRequest(m_contact, "play", app, &parameters, "10.0.0.1", 1, 2040, N, &m_asker);
        std::vector<Order> orders = m_sockets.Take();
        ASSERT_EQ(orders.size(), 1u);
        BCPeerBody body;
        ASSERT_TRUE(ReadPeerBody(orders[0].bytes.data(), int(orders[0].bytes.size()), B_PEER_REQUEST, body));
        EXPECT_EQ(body.application.name, "Game");
        EXPECT_EQ(body.serverText, "10.0.0.1");
        EXPECT_EQ(body.externalValue, 2040u);
        // One parameter for the server extension, none for the client-server type, while the name,
        // server text and value above travel with both.
        ASSERT_EQ(body.params.size(), type == EXTERNAL_SERVER_EXTENSION ? 1u : 0u);
        if (!body.params.empty())
            EXPECT_EQ(body.params[0].value, "fast");
    }
    parameters.RemoveAll();
}

TEST_F(PeerRequests, ContactsGoAsOneBlockWhoseSizeCountsEachDisplayName)
{
    const BCContact* list[] = {Listed(4004, "Al"), Listed(5005, "Bea")};
    EXPECT_EQ(PeerContactsBlockSize(list, 2), 21u);
    int sequence = SendPeerContacts(m_contact, list, 2, 0, nullptr, N, &m_asker);
    // The asker waits under the recipient's UIN, not under 4004 or 5005, the contacts being sent.
    EXPECT_EQ(KeyOf(sequence), 2002);
    std::vector<Order> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].type, 19);
}

TEST_F(PeerRequests, AnswersAndHoldsRegisterNothing)
{
    // None of these calls takes a window, so there is no asker to register. The hold must stay
    // last, since the loop below tells it from the others by its place.
    std::vector<std::function<int()>> answers = {
        [] { return SendPeerReply(2002, 1, "ok", 0, -5); },
        [] { return SendPeerTypedAnswer(2002, "", 0, -5); },
        [] { return SendPeerFileAnswer(2002, "", 0, -5, 4100); },
        [] { return SendPeerChatAnswer(2002, "", "Room", 0, -5, 4200); },
        [] { return SendPeerExternalAnswer(2002, "", "Game", 2, -5, "", 2040); },
        [] { return SendPeerSimpleEvent(2002, 3, "wait", 12, -5); },
    };
    for (auto& answer : answers)
        EXPECT_LT(answer(), 0);
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    std::vector<Order> orders = m_sockets.Take();
    ASSERT_EQ(orders.size(), answers.size());
    for (size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i].code, WPARAM(BC_SOCK_REPLY));
        // Orders arrive in the sequence they were posted: indexes 0 to 4 are acknowledgements and
        // index 5, from SendPeerSimpleEvent, is the hold.
        EXPECT_EQ(orders[i].command, i + 1 == orders.size() ? B_PEER_HOLD : B_PEER_ACK);
    }
}

TEST_F(PeerRequests, CancelUsesTheKindsOwnOrderAndDropsTheQueuedMessage)
{
    struct Case {
        uint16_t type;
        // Types 2, 3 and 10 are withdrawn with a cancel packet for the peer; types 1 and 19 only
        // with a drop order that names the sequence.
        WPARAM code;
    } cases[] = {{2, BC_SOCK_CANCEL}, {3, BC_SOCK_CANCEL}, {10, BC_SOCK_CANCEL}, {1, BC_SOCK_DROP}, {19, BC_SOCK_DROP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CancelPeerRequest(m_contact, -7, c.type);
        std::vector<Order> orders = m_sockets.Take();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].code, c.code);
        if (c.code == WPARAM(BC_SOCK_CANCEL)) {
            EXPECT_EQ(orders[0].command, B_PEER_CANCEL);
            EXPECT_EQ(orders[0].type, c.type);
        } else {
            // A drop has no packet; the sequence is the low 16 bits of lParam, read back as a
            // signed number.
            EXPECT_EQ(int16_t(orders[0].value), -7);
        }
    }
    // Only the user's own queued message of that sequence goes.
    auto queued = [](uint32_t uin, int32_t sequence, int16_t kind) {
        auto* event = new BCEvent();
        event->m_uin = uin;
        event->m_sequence = sequence;
        event->m_kind = kind;
        g_queuedEvents.Add(event);
        return event;
    };
    // All three events have kind 4, so only the UIN and the sequence tell them apart. This one
    // matches the cancel in both; the next differs in UIN and the last in sequence.
    queued(2002, -7, 4);
    BCEvent* other = queued(4004, -7, 4);
    BCEvent* later = queued(2002, -8, 4);
    CancelPeerRequest(m_contact, -7, 4);
    // Delivers the order this cancel posted; its content was covered above.
    m_sockets.Take();
    ASSERT_EQ(g_queuedEvents.GetCount(), 2);
    EXPECT_EQ(g_queuedEvents[0], other);
    EXPECT_EQ(g_queuedEvents[1], later);
}

TEST_F(PeerRequests, WithoutSocketsThreadNothingIsSentOrRegistered)
{
    g_socketsProxy->Attach(nullptr);
    delete g_socketsProxy;
    g_socketsProxy = nullptr;
    // Without a proxy the wrappers return 0 instead of a negative sequence, and must do so before
    // they register the asker, or it would wait for an answer that cannot come.
    EXPECT_EQ(SendPeerFileRequest(m_contact, "d", "a", 1, N, &m_asker), 0);
    EXPECT_EQ(SendPeerChatRequest(m_contact, "d", 0, "", N, &m_asker), 0);
    EXPECT_EQ(SendPeerReply(2002, 1, "", 0, -1), 0);
    // Returns nothing to check; it only has to get through with a null proxy.
    CancelPeerRequest(m_contact, -1, 3);
    EXPECT_EQ(g_pendingRequests.GetCount(), 0);
    // TearDown calls Attach on the proxy without a null check, so one must exist again.
    g_socketsProxy = new BCSocketsProxy;
}

} // namespace
