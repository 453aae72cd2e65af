// The client's socket layer: the replacement sockets library bound by
// name, and lookups relayed to a socket window by WM_COPYDATA, which any
// local program can send.
#include "BCSocketWnd.h"
#include "BCWinsock.h"
#include "SessionRig.h"
#include <gtest/gtest.h>
#include <cstring>

// Exercises the table of socket functions and the window that takes relayed lookups. The first
// test swaps the library behind g_winsock, sends a real datagram through it and loads the standard
// one again, as the table is shared by the process. The others build a lookup block of offsets,
// send it to a WaitingWindow and pump: a good block returns 1, is rebuilt in the window's buffer
// as a hostent and comes back as a posted message, while a refused one returns 0 and leaves the
// buffer alone.
TEST(SocketLayer, TheReplacementLibraryBindsAndCarriesDatagrams)
{
    ASSERT_TRUE(BindClientWinsock());
    UnloadWinsock();
    ASSERT_EQ(LoadWinsockWithoutEventSelection("KivWSock32.dll"), 1);
    EXPECT_NE(GetModuleHandleA("KivWSock32.dll"), nullptr);
    SOCKET s = g_winsock.socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ScriptedServer peer;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = g_winsock.inet_addr("127.0.0.1");
    to.sin_port = g_winsock.htons(peer.Port());
    // On a datagram socket connect sends nothing; it fixes the peer, which the send below relies
    // on as it names no address.
    ASSERT_EQ(g_winsock.connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(g_winsock.send(s, "kiv", 3, 0), 3);
    Datagram d;
    ASSERT_TRUE(peer.Receive(&d));
    EXPECT_EQ(d.bytes, (Bytes{'k', 'i', 'v'}));
    g_winsock.closesocket(s);
    UnloadWinsock();
    ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
}

namespace {

constexpr UINT LOOKUP_DONE = WM_USER + 68;

// A socket window waiting for one lookup, keeping what reaches it.
class WaitingWindow : public BCSocketWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == LOOKUP_DONE) {
            got.push_back({wParam, lParam});
            return 0;
        }
        return BCSocketWnd::WindowProc(message, wParam, lParam);
    }
    bool AcceptsRelayedLookup(UINT message, HANDLE handle) override
    {
        // Stands for one outstanding lookup with handle 7; a block for handle 8 or for another
        // message is turned away by this test.
        return message == LOOKUP_DONE && handle == reinterpret_cast<HANDLE>(intptr_t(7));
    }
    std::vector<std::pair<WPARAM, LPARAM>> got;
};

// A relayed lookup block: host entry of 32-bit offsets with the name
// "srv" and the given addresses.
BCRelayedLookup Block(uint16_t handle, uint32_t lParam, std::vector<uint32_t> addresses)
{
    BCRelayedLookup r = {};
    r.wParam = handle;
    r.lParam = lParam;
    BCRelayedHostEntry e = {};
    e.nameOffset = 64;
    e.aliasesOffset = 72;
    e.addressType = AF_INET;
    e.addressLength = 4;
    // The list has room for 12 offsets between 80 and 128, so it takes at most 11 addresses and
    // the closing zero.
    e.addressesOffset = 80;
    memcpy(r.block, &e, sizeof e);
    memcpy(r.block + 64, "srv", 4);
    for (size_t i = 0; i < addresses.size(); ++i) {
        // For two addresses the list at 80 reads 128, 132, 0, and the addresses lie at 128 and
        // 132; the final 0 comes from the zeroed block.
        uint32_t offset = uint32_t(128 + 4 * i);
        memcpy(r.block + 80 + 4 * i, &offset, 4);
        memcpy(r.block + offset, &addresses[i], 4);
    }
    return r;
}

LRESULT Relay(HWND window, UINT message, const void* data, DWORD size)
{
    COPYDATASTRUCT copy = {message, size, const_cast<void*>(data)};
    // Has to be sent, not posted: the copied data is valid only while the call runs, and the
    // window's result comes back with it.
    return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

} // namespace

TEST(SocketLayer, ARelayedLookupBecomesAHostEntryInTheWindowsBuffer)
{
    WaitingWindow window;
    ASSERT_TRUE(window.CreateHidden("Relay"));
    BCRelayedLookup r = Block(7, 0, {0x0100007F, 0x0200000A});
    EXPECT_EQ(Relay(window.m_hWnd, LOOKUP_DONE, &r, sizeof r), 1);
    Pump();
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].first, WPARAM(7));
    const hostent* host = reinterpret_cast<const hostent*>(window.GetLookupBuffer());
    EXPECT_STREQ(host->h_name, "srv");
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    uint32_t first, second;
    memcpy(&first, host->h_addr_list[0], 4);
    memcpy(&second, host->h_addr_list[1], 4);
    EXPECT_EQ(first, 0x0100007Fu);
    EXPECT_EQ(second, 0x0200000Au);
    EXPECT_EQ(host->h_addr_list[2], nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);
    const uint8_t* buffer = window.GetLookupBuffer();
    // The pointer must lead into the window's own buffer, not back into r, which belongs to the
    // sender.
    EXPECT_TRUE(reinterpret_cast<const uint8_t*>(host->h_addr_list[0]) >= buffer
                && reinterpret_cast<const uint8_t*>(host->h_addr_list[0]) < buffer + BC_LOOKUP_BUFFER_SIZE);
    window.DestroyWindow();
}

TEST(SocketLayer, HostileRelaysAreRefusedAndPostNothing)
{
    WaitingWindow window;
    ASSERT_TRUE(window.CreateHidden("Relay"));
    // A marker in the buffer's first byte, read again after each case to see whether a refused
    // block was written there.
    window.GetLookupBuffer()[0] = 0x5A;
    auto nameOutside = Block(7, 0, {1});
    reinterpret_cast<BCRelayedHostEntry*>(nameOutside.block)->nameOffset = 5000;
    auto unterminated = Block(7, 0, {1});
    memset(unterminated.block + 64, 'x', BC_LOOKUP_BUFFER_SIZE - 64);
    // The fill also covers the address list at 80, so the list is moved to offset 20, ahead of the
    // filled bytes.
    reinterpret_cast<BCRelayedHostEntry*>(unterminated.block)->addressesOffset = 20;
    reinterpret_cast<BCRelayedHostEntry*>(unterminated.block)->nameOffset = 64;
    auto addressOutside = Block(7, 0, {1});
    uint32_t outside = 1022;
    // A 4-byte address at 1022 takes bytes 1022 to 1025; the case counts on that range leaving the
    // block.
    memcpy(addressOutside.block + 80, &outside, 4);
    auto wideAddresses = Block(7, 0, {1});
    reinterpret_cast<BCRelayedHostEntry*>(wideAddresses.block)->addressLength = 16;
    auto listOutside = Block(7, 0, {1});
    reinterpret_cast<BCRelayedHostEntry*>(listOutside.block)->addressesOffset = 1022;
    auto good = Block(7, 0, {1});
    auto otherHandle = Block(8, 0, {1});
    // One byte more than a block, with a good block in front, so that only the size is wrong.
    std::vector<uint8_t> longer(sizeof good + 1);
    memcpy(longer.data(), &good, sizeof good);
    const struct {
        const char* name;
        UINT message;
        const void* data;
        DWORD size;
    } cases[] = {
        {"name outside the block", LOOKUP_DONE, &nameOutside, sizeof nameOutside},
        {"name without its end", LOOKUP_DONE, &unterminated, sizeof unterminated},
        {"address outside the block", LOOKUP_DONE, &addressOutside, sizeof addressOutside},
        {"16-byte addresses", LOOKUP_DONE, &wideAddresses, sizeof wideAddresses},
        {"address list outside the block", LOOKUP_DONE, &listOutside, sizeof listOutside},
        {"short block", LOOKUP_DONE, &good, sizeof good - 1},
        {"long block", LOOKUP_DONE, longer.data(), DWORD(longer.size())},
        {"another message", WM_USER + 1, &good, sizeof good},
        {"a lookup not awaited", LOOKUP_DONE, &otherHandle, sizeof otherHandle},
        {"no data", LOOKUP_DONE, nullptr, sizeof good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LRESULT r = Relay(window.m_hWnd, c.message, c.data, c.size);
        Pump();
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(window.got.empty());
        EXPECT_EQ(window.GetLookupBuffer()[0], 0x5A) << "the buffer is untouched";
    }
    // A failed lookup is posted without touching the buffer.
    auto failed = Block(7, uint32_t(WSAHOST_NOT_FOUND) << 16, {});
    // The error sits in the high word of lParam, and the window passes it on for the receiver to
    // read with HIWORD.
    EXPECT_EQ(Relay(window.m_hWnd, LOOKUP_DONE, &failed, sizeof failed), 1);
    Pump();
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(HIWORD(window.got[0].second), WSAHOST_NOT_FOUND);
    EXPECT_EQ(window.GetLookupBuffer()[0], 0x5A);
    window.DestroyWindow();
}
