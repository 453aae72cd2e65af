// Loopback helpers for socket tests: plain blocking Winsock sockets on the
// other end of the sockets under test, and loops that serve a worker thread
// or this thread's window messages until a condition holds. The time limits
// only stop a broken test from hanging.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

class BCWorkerThread;

constexpr DWORD kTestWaitMs = 10000;

// Starts the sockets library for the tests' own calls.
void StartTestWinsock();

class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(SOCKET s) : m_socket(s) {}
    ~RawSocket() { Close(); }
    RawSocket(RawSocket&& other) noexcept : m_socket(other.m_socket) { other.m_socket = INVALID_SOCKET; }
    RawSocket& operator=(RawSocket&& other) noexcept;
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // Blocking connect to 127.0.0.1, from 127.0.0.1 or from another
    // loopback address (host order, such as 0x7F000002).
    bool Connect(uint16_t port, uint32_t source = INADDR_LOOPBACK);
    bool SendAll(const std::string& bytes);
    // Appends what arrives: 1 data, 0 the peer closed, -1 an error or
    // nothing within the limit.
    int ReceiveSome(std::string* out, DWORD limitMs = kTestWaitMs);
    // Everything until the peer closes.
    std::string ReceiveAll();
    // Whether a receive would not block: data, close or error waiting.
    bool IsReadable(DWORD limitMs = 0);
    void ShutdownSend();
    void SetReceiveBuffer(int bytes);
    // Close with a reset instead of an orderly end.
    void Abort();
    void Close();
    SOCKET Handle() const { return m_socket; }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

class RawListener {
public:
    // A receive buffer size (0 keeps the default) for the accepted sockets.
    explicit RawListener(int receiveBuffer = 0);
    ~RawListener();
    uint16_t Port() const { return m_port; }
    RawSocket Accept();

private:
    SOCKET m_socket = INVALID_SOCKET;
    uint16_t m_port = 0;
};

// A frame as the framed sockets read it: 16-bit little-endian length, bytes.
std::string Frame(const std::string& body);

// Runs step until done() holds; false when the limit ran out first.
bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done, DWORD limitMs = kTestWaitMs);
// Serves the thread's loop on this thread until done() holds.
bool PumpUntil(BCWorkerThread& thread, const std::function<bool()>& done, DWORD limitMs = kTestWaitMs);
// Serves this thread's window messages until done() holds.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD limitMs = kTestWaitMs);
// Reads from the raw socket while step runs, until want bytes arrived or
// the peer closed.
std::string ReceiveWhile(RawSocket& socket, const std::function<void()>& step, size_t want = std::string::npos);
std::string ReceiveWhilePumping(RawSocket& socket, BCWorkerThread& thread, size_t want);
