// Test client over the plain sockets library.
#include "BCTestClient.h"
#include "CheckCode.h"
#include "ServerCommands.h"
#include <algorithm>
#include <cstring>

namespace {

constexpr int kPartChunk = 470;

// Low byte first: 0x1234 goes out as 34 12, and Get16 turns it back.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }

// Reads the layout BuildDatagram writes. Anything shorter than the header is refused before a byte
// is read, leaving out untouched. The check code is copied, not verified.
bool ParseDatagram(const uint8_t* data, int length, BCTestDatagram* out)
{
    if (length < BC_HEADER_SIZE)
        return false;
    out->version = Get16(data);
    out->command = Get16(data + 2);
    out->sequence = Get16(data + 4);
    out->second = Get16(data + 6);
    out->uin = Get32(data + 8);
    out->check = Get32(data + 12);
    out->body.assign(data + BC_HEADER_SIZE, data + length);
    return true;
}

} // namespace

BCTestBody& BCTestBody::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

BCTestBody& BCTestBody::U16(uint16_t v)
{
    Put16(m_bytes, v);
    return *this;
}

BCTestBody& BCTestBody::U32(uint32_t v)
{
    Put32(m_bytes, v);
    return *this;
}

BCTestBody& BCTestBody::String(const std::string& text)
{
    // The length counts the closing NUL, so "ab" becomes 03 00 61 62 00. Text of up to 65534 bytes
    // fits.
    Put16(m_bytes, uint16_t(text.size() + 1));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
    return *this;
}

BCTestBody& BCTestBody::Bytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

BCTestClient::BCTestClient()
{
    WSADATA data;
    // Remembered because only a successful start-up may be paired with WSACleanup in the
    // destructor.
    m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

BCTestClient::~BCTestClient()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    if (m_started)
        WSACleanup();
}

// Port 0 leaves the choice to the system, and GetLocalPort then tells which port it was. False for
// a port already in use, which lets a test check that the server has let its port go.
bool BCTestClient::OpenOn(uint16_t port)
{
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_socket == INVALID_SOCKET)
        return false;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

sockaddr_in BCTestClient::GetAddress() const
{
    sockaddr_in local = {};
    int length = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
    return local;
}

uint16_t BCTestClient::GetLocalPort() const { return ntohs(GetAddress().sin_port); }

std::vector<uint8_t> BCTestClient::BuildDatagram(uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second,
                                                 const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> d;
    Put16(d, BC_PROTOCOL_VERSION);
    Put16(d, command);
    Put16(d, sequence);
    Put16(d, second);
    Put32(d, uin);
    Put32(d, 0);
    d.insert(d.end(), body.begin(), body.end());
    // Runs last because it is handed the finished datagram; the zero above holds the check code's
    // place at offset 12.
    ApplyCheckCode(d.data(), int(d.size()));
    return d;
}

// Sends the bytes as given, so malformed datagrams are possible too. Needs SetServerPort first.
// True means the local stack took all the bytes, not that the server got them.
bool BCTestClient::SendRaw(const std::vector<uint8_t>& bytes)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_serverPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int sent = sendto(m_socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0,
                      reinterpret_cast<sockaddr*>(&to), sizeof to);
    return sent == int(bytes.size());
}

bool BCTestClient::Send(uint16_t command, uint16_t sequence, uint32_t uin, uint16_t second,
                        const std::vector<uint8_t>& body)
{
    return SendRaw(BuildDatagram(command, sequence, uin, second, body));
}

bool BCTestClient::SendAck(const BCTestDatagram& received)
{
    return Send(BC_CMD_ACK, received.sequence, received.uin, received.second);
}

std::vector<uint16_t> BCTestClient::SendInParts(uint16_t command, uint16_t firstSequence, uint32_t uin,
                                                uint16_t messageNumber, const std::vector<uint8_t>& body)
{
    std::vector<uint16_t> sequences;
    // Rounds up: 1000 bytes give 1469 / 470 = 3 parts, of 470, 470 and 60 bytes. The minimum of 1
    // lets an empty body still send its header in part 0.
    size_t count = std::max<size_t>(1, (body.size() + kPartChunk - 1) / kPartChunk);
    for (size_t i = 0; i < count; ++i) {
        uint16_t sequence = uint16_t(firstSequence + i);
        BCTestBody part;
        // Index and count take one byte each, so a request can have at most 255 parts.
        part.U8(uint8_t(i)).U8(uint8_t(count));
        if (i == 0) {
            // Built with an empty body, so ApplyCheckCode sees this header alone; Send gives the
            // outer datagram its own check code.
            std::vector<uint8_t> inner = BuildDatagram(command, sequence, uin, messageNumber, {});
            part.Bytes(inner);
        }
        size_t from = i * kPartChunk, to = std::min(body.size(), from + kPartChunk);
        part.Bytes(std::vector<uint8_t>(body.begin() + long(from), body.begin() + long(to)));
        Send(BC_CMD_MULTIPART_REQUEST, sequence, uin, messageNumber, part.Get());
        sequences.push_back(sequence);
    }
    return sequences;
}

bool BCTestClient::Receive(BCTestDatagram* out, DWORD timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket, &readable);
    // 1500 ms becomes 1 s and 500000 µs; 0 makes select a poll for what has already arrived.
    timeval wait = {long(timeoutMs / 1000), long(timeoutMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1)
        return false;
    uint8_t buffer[2048];
    int received = recvfrom(m_socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0, nullptr, nullptr);
    if (received <= 0 || !ParseDatagram(buffer, received, out))
        return false;
    // Acks are left out, or two acknowledging sides would answer each other without end.
    if (m_autoAck && out->command != BC_CMD_ACK)
        SendAck(*out);
    return true;
}

// Each datagram restarts the wait, so a steady sender keeps this going well past quietMs.
std::vector<BCTestDatagram> BCTestClient::Collect(DWORD quietMs)
{
    std::vector<BCTestDatagram> all;
    BCTestDatagram d;
    while (Receive(&d, quietMs))
        all.push_back(d);
    return all;
}

// The port is read before probe's destructor closes the socket, so it is released on return but
// not reserved. Gives 0 when no socket could be bound.
uint16_t FreeUdpPort()
{
    BCTestClient probe;
    return probe.Open() ? probe.GetLocalPort() : 0;
}

bool JoinMultipart(const std::vector<BCTestDatagram>& parts, BCTestDatagram* joined)
{
    if (parts.empty())
        return false;
    std::vector<const BCTestDatagram*> ordered(parts.size(), nullptr);
    for (const BCTestDatagram& p : parts) {
        // Each part must state the number of parts given, with an index in range and not yet used.
        // After the loop every slot is therefore filled and ordered[0] is not null, whatever order
        // the parts came in.
        if (p.command != BC_CMD_MULTIPART || p.body.size() < 2 || p.body[1] != parts.size() || p.body[0] >= parts.size()
            || ordered[p.body[0]])
            return false;
        ordered[p.body[0]] = &p;
    }
    const BCTestDatagram& first = *ordered[0];
    if (first.body.size() < size_t(BC_PART0_PREFIX))
        return false;
    // Dropping only the part header leaves the inner header in front, so ParseDatagram can read
    // the joined bytes like any datagram.
    std::vector<uint8_t> whole(first.body.begin() + BC_PART_HEADER_SIZE, first.body.end());
    for (size_t i = 1; i < ordered.size(); ++i)
        whole.insert(whole.end(), ordered[i]->body.begin() + BC_PART_HEADER_SIZE, ordered[i]->body.end());
    return ParseDatagram(whole.data(), int(whole.size()), joined);
}
