// A UDP client on 127.0.0.1 for end-to-end tests: it builds datagrams with
// the server's header (check code included), sends commands and parts,
// acknowledges what the server sends and collects the replies.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

struct BCTestDatagram {
    uint16_t version = 0;
    uint16_t command = 0;
    uint16_t sequence = 0;
    uint16_t second = 0;
    uint32_t uin = 0;
    uint32_t check = 0;
    std::vector<uint8_t> body;
};

// Little-endian body writer.
class BCTestBody {
public:
    BCTestBody& U8(uint8_t v);
    BCTestBody& U16(uint16_t v);
    BCTestBody& U32(uint32_t v);
    // The protocol's string: 16-bit length with the NUL, bytes, NUL.
    BCTestBody& String(const std::string& text);
    BCTestBody& Bytes(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a received body little-endian from its start; past the end it
// gives zeros.
struct DatagramBody {
    explicit DatagramBody(const BCTestDatagram& d) : bytes(d.body) {}
    uint32_t Take(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n && at < bytes.size(); ++i)
            v |= uint32_t(bytes[at++]) << (8 * i);
        return v;
    }
    uint8_t U8() { return uint8_t(Take(1)); }
    uint16_t U16() { return uint16_t(Take(2)); }
    uint32_t U32() { return Take(4); }
    std::string String()
    {
        size_t n = U16();
        if (n == 0 || n > bytes.size() - at) {
            at = bytes.size();
            return "";
        }
        std::string s(bytes.begin() + long(at), bytes.begin() + long(at + n - 1));
        at += n;
        return s;
    }
    std::string Rest() { return std::string(bytes.begin() + long(at), bytes.end()); }
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

class BCTestClient {
public:
    BCTestClient();
    ~BCTestClient();
    BCTestClient(const BCTestClient&) = delete;
    BCTestClient& operator=(const BCTestClient&) = delete;

    // Binds 127.0.0.1 on a free port, or on the given one.
    bool Open() { return OpenOn(0); }
    bool OpenOn(uint16_t port);
    void SetServerPort(uint16_t port) { m_serverPort = port; }
    uint16_t GetLocalPort() const;
    // The client's address as the server sees it.
    sockaddr_in GetAddress() const;

    static std::vector<uint8_t> BuildDatagram(uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second,
                                              const std::vector<uint8_t>& body);
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool Send(uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second = 0,
              const std::vector<uint8_t>& body = {});
    bool SendAck(const BCTestDatagram& received);
    // A request split as the client splits long ones: 1490 parts of 470
    // body bytes, part 0 carrying the request's own header. Returns the
    // parts' sequence numbers (from firstSequence on).
    std::vector<uint16_t> SendInParts(uint16_t command, uint16_t firstSequence, uint32_t uin, uint16_t messageNumber,
                                      const std::vector<uint8_t>& body);

    // One datagram within the time-out; auto-acknowledges when set.
    bool Receive(BCTestDatagram* out, DWORD timeoutMs);
    // Everything that arrives until nothing has come for quietMs.
    std::vector<BCTestDatagram> Collect(DWORD quietMs);
    // Acknowledge every received datagram that is not itself an ack.
    void SetAutoAck(bool on) { m_autoAck = on; }

private:
    SOCKET m_socket = INVALID_SOCKET;
    uint16_t m_serverPort = 0;
    bool m_autoAck = false;
    bool m_started = false;
};

// A UDP port that is free on 127.0.0.1 right now.
uint16_t FreeUdpPort();

// Joins a chain of 870 parts into the packet they carry (the inner header
// of part 0, then the chunks in index order).
bool JoinMultipart(const std::vector<BCTestDatagram>& parts, BCTestDatagram* joined);
