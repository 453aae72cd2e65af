// Run-time binding of the sockets library.
#include "BCWinsock.h"
#include <gtest/gtest.h>

TEST(Winsock, BindsEveryEntryPointOfWs2AndUnbindsAgain)
{
    ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    EXPECT_TRUE(IsWinsockLoaded());
    // The table holds nothing but function pointers, so it is walked as an array; a failure then
    // names the slot that stayed empty.
    const FARPROC* entries = reinterpret_cast<const FARPROC*>(&g_winsock);
    static_assert(sizeof(BCWinsockTable) == BC_WINSOCK_ENTRY_COUNT * sizeof(FARPROC), "one slot per name");
    for (int i = 0; i < BC_WINSOCK_ENTRY_COUNT; ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;

    // The bound calls work: a socket on the loopback address.
    SOCKET s = g_winsock.socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    // On a little-endian host the two bytes swap places: 0x1234 becomes 0x3412.
    EXPECT_EQ(g_winsock.htons(0x1234), 0x3412);
    EXPECT_EQ(g_winsock.inet_addr("127.0.0.1"), 0x0100007Fu);
    g_winsock.closesocket(s);

    UnloadWinsock();
    EXPECT_FALSE(IsWinsockLoaded());
    EXPECT_EQ(g_winsock.socket, nullptr);
    UnloadWinsock(); // twice is harmless
}

TEST(Winsock, ALibraryThatIsMissingOrLacksEntryPointsIsRefused)
{
    EXPECT_EQ(LoadWinsock("NoSuchSockets.dll"), 0);
    // kernel32.dll does load but has no sockets functions, so this covers the second refusal, and
    // the table must end up empty.
    EXPECT_EQ(LoadWinsock("kernel32.dll"), 0);
    EXPECT_FALSE(IsWinsockLoaded());
    EXPECT_EQ(g_winsock.WSAStartup, nullptr);
}
