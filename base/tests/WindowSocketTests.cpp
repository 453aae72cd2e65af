// Sockets owned by a window, as the administration program uses them: the
// binding without event selection, registration and notices as window
// messages through a BCSocketTable, and a raw conversation over loopback.
#include "BCBufferedSocket.h"
#include "BCFramedSocket.h"
#include "BCSocketTable.h"
#include "BCWinsock.h"
#include "SocketTestSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives sockets whose events arrive as messages to a window of the test's own thread. OwnerProc()
// offers each message to the socket table, which passes socket events on to the object concerned,
// and records the owner notices in g_notices: 1 when a socket object is made, 2 when it
// disconnects or is destroyed, with its address as the second value. Network events need
// PumpMessagesUntil() to be delivered, while the notices for making and destroying an object are
// there as soon as the call returns.
constexpr UINT kNotice = 1089;

// A window procedure is a plain function and cannot see the fixture, so the table is reached
// through this pointer. It is null outside a test.
BCSocketTable* g_table = nullptr;
std::vector<std::pair<WPARAM, LPARAM>> g_notices;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    // The table goes first; result is used only when it reports the message as handled.
    if (g_table && g_table->HandleOwnerMessage(message, wParam, lParam, &result))
        return result;
    if (message == kNotice) {
        g_notices.push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class LineSocket : public BCBufferedSocket {
public:
    explicit LineSocket(HWND owner) : BCBufferedSocket(owner, kNotice) {}

    void OnConnect(int error) override { connectError = error, connected = true; }
    void OnReceive(int error) override
    {
        char buffer[256];
        // One read of up to 256 bytes for each notice is enough, because Winsock posts another
        // while data remains. A result of 0 or less adds nothing.
        int n = Receive(buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, size_t(n));
    }
    void OnDisconnect(int) override { disconnected++; }
    void OnFrame(int) override {}
    // A failed send is recorded as the negative cookie, so cookies here must not be 0.
    void OnSent(uintptr_t cookie, int error) override { sent.push_back(int(cookie) * (error ? -1 : 1)); }

    void Queue(const std::string& text, uintptr_t cookie)
    {
        m_send.WriteBlock(text.data(), int(text.size()));
        // With 0 the text goes out as it is, without a length prefix.
        QueuePacket(0, cookie);
    }

    bool connected = false;
    // Starts at -1 so that a 0 can only come from OnConnect().
    int connectError = -1;
    int disconnected = 0;
    std::string received;
    std::vector<int> sent;
};

class FrameSocket : public BCFramedSocket {
public:
    explicit FrameSocket(HWND owner) : BCFramedSocket(owner, kNotice) {}

    void OnConnect(int error) override { connected = error == 0; }
    void OnDisconnect(int) override { events.push_back("disconnect"); }
    void OnFrame(int status) override
    {
        // Frames and the disconnect share one list, which lets a test compare their order.
        events.push_back(
            status ? "frame error"
                   : std::string(reinterpret_cast<const char*>(m_receive.GetBuffer()), size_t(GetFrameLength())));
    }
    void OnSent(uintptr_t, int) override {}

    bool connected = false;
    std::vector<std::string> events;
};

class WindowSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivSocketOwnerTest";
        // The result is not checked: the class stays registered after the first test, and creating
        // the window works all the same.
        RegisterClassA(&wc);
        // A message-only window is not visible and gets no broadcasts, so those cannot disturb the
        // tests.
        window = CreateWindowA("KivSocketOwnerTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        g_table = &table;
        g_notices.clear();
    }
    void TearDown() override
    {
        // The socket goes first, while the window can still take its notice and the library can
        // still close its handle.
        socket.reset();
        if (window)
            DestroyWindow(window);
        g_table = nullptr;
        UnloadWinsock();
    }

    HWND window = nullptr;
    BCSocketTable table;
    std::unique_ptr<LineSocket> socket;
};

} // namespace

TEST(WindowSocketBinding, Wsock32LacksEventSelection)
{
    // The full binding fails because this library does not export the event functions. The reduced
    // one succeeds and leaves just those pointers null.
    EXPECT_EQ(LoadWinsock("wsock32.dll"), 0);
    ASSERT_EQ(LoadWinsockWithoutEventSelection("wsock32.dll"), 1);
    EXPECT_NE(g_winsock.WSAAsyncSelect, nullptr);
    EXPECT_NE(g_winsock.WSAFDIsSet, nullptr);
    EXPECT_EQ(g_winsock.WSAEventSelect, nullptr);
    EXPECT_EQ(g_winsock.WSAEnumNetworkEvents, nullptr);
    UnloadWinsock();
}

TEST_F(WindowSocketTest, ConversationThroughWindowNotices)
{
    RawListener listener;
    socket = std::make_unique<LineSocket>(window);
    // The notice is already there without pumping, so it is sent during construction and not
    // posted.
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], std::make_pair(WPARAM(1), reinterpret_cast<LPARAM>(socket.get())));

    const long all = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    ASSERT_EQ(socket->CreateAndBind(0, SOCK_STREAM, all, "127.0.0.1"), 1);
    EXPECT_EQ(table.Find(socket->GetHandle()), socket.get());
    EXPECT_EQ(socket->GetEvent(), WSA_INVALID_EVENT);
    ASSERT_EQ(socket->Connect(g_winsock.inet_addr("127.0.0.1"), listener.Port()), 1);
    // The system completes the connection by itself, so this blocking accept returns before our
    // side has handled its connect message.
    RawSocket peer = listener.Accept();
    ASSERT_TRUE(PumpMessagesUntil([&] { return socket->connected; }));
    EXPECT_EQ(socket->connectError, 0);

    // Three raw packets at once: the later ones follow through 1025.
    socket->Queue("HELO here\r\n", 1);
    socket->Queue("MAIL FROM: a@b\r\n", 2);
    socket->Queue("Data\r\n", 3);
    ASSERT_TRUE(PumpMessagesUntil([&] { return socket->sent.size() == 3; }));
    EXPECT_EQ(socket->sent, (std::vector<int>{1, 2, 3}));
    std::string got;
    // The packets have 11 + 16 + 6 = 33 bytes. TCP may join or split them, so the peer reads until
    // it has them all.
    while (got.size() < 33 && peer.ReceiveSome(&got) == 1) {
    }
    EXPECT_EQ(got, "HELO here\r\nMAIL FROM: a@b\r\nData\r\n");

    peer.SendAll("250 ok\r\n");
    ASSERT_TRUE(PumpMessagesUntil([&] { return socket->received == "250 ok\r\n"; }));

    peer.Close();
    ASSERT_TRUE(PumpMessagesUntil([&] { return g_notices.size() == 2; }));
    EXPECT_EQ(socket->disconnected, 1);
    // The peer's close brings the notice while the object still exists; its destruction below
    // brings a second one with the same values.
    EXPECT_EQ(g_notices[1], std::make_pair(WPARAM(2), reinterpret_cast<LPARAM>(socket.get())));

    socket->Reset();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(socket->IsOpen());

    // Kept for the comparison only, as the object is gone by then.
    LineSocket* gone = socket.get();
    socket.reset();
    ASSERT_EQ(g_notices.size(), 3u);
    EXPECT_EQ(g_notices[2], std::make_pair(WPARAM(2), reinterpret_cast<LPARAM>(gone)));
}

TEST_F(WindowSocketTest, FramesThatArriveTogetherWithTheCloseComeBeforeTheDisconnect)
{
    const std::string all = Frame("alpha") + Frame(std::string(3000, 'b')) + Frame("gamma") + Frame("delta");
    const std::vector<std::string> expected = {"alpha", std::string(3000, 'b'), "gamma", "delta", "disconnect"};
    // Where the sender cuts its bytes before it closes (0: one send).
    for (size_t cut : {size_t(0), size_t(8), size_t(1000)}) {
        SCOPED_TRACE(cut);
        RawListener listener;
        auto frames = std::make_unique<FrameSocket>(window);
        ASSERT_EQ(frames->Create(SOCK_STREAM, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 1);
        ASSERT_EQ(frames->Connect(g_winsock.inet_addr("127.0.0.1"), listener.Port()), 1);
        RawSocket peer = listener.Accept();
        ASSERT_TRUE(PumpMessagesUntil([&] { return frames->connected; }));
        // Drops the notice of the socket's making, so that the next one is the disconnect.
        g_notices.clear();
        if (cut)
            peer.SendAll(all.substr(0, cut));
        peer.SendAll(all.substr(cut));
        peer.Close();
        ASSERT_TRUE(PumpMessagesUntil([&] { return !g_notices.empty(); }));
        // The wait above ended with the disconnect notice, so all four frames must have been
        // delivered by then.
        EXPECT_EQ(frames->events, expected);
        // Read notices still queued behind the close find nothing more.
        MSG msg;
        while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(frames->events, expected);
    }
}

TEST_F(WindowSocketTest, NoNoticeToAWindowThatIsGone)
{
    socket = std::make_unique<LineSocket>(window);
    DestroyWindow(window);
    // Keeps TearDown() from destroying the window a second time.
    window = nullptr;
    g_notices.clear();
    socket.reset();
    EXPECT_TRUE(g_notices.empty());
}
