// The owner's own address, port, connection type and proxy settings: the
// core fills one record and hands it to each network thread, which reads it
// when it greets peers, chooses routes and negotiates with a SOCKS proxy.
#pragma once
#include <cstdint>

// Connection types of an owner or a peer.
constexpr uint8_t BC_CONN_NO_INCOMING = 1;
constexpr uint8_t BC_CONN_SOCKS = 2;
constexpr uint8_t BC_CONN_INCOMING = 4;
constexpr uint8_t BC_CONN_NOT_LISTENING = 5;

// Where a client is reached and what it speaks: the part that the network
// settings and a peer's address have in common, copied as one.
struct BCPeerEndpoint {
    uint32_t m_uin = 0;
    uint32_t m_ip = 0; // network order
    uint32_t m_realIp = 0;
    uint8_t m_connectionType = BC_CONN_INCOMING;
    int32_t m_port = 0;
    int32_t m_secondPort = 0; // set equal to the port when a greeting is read
    uint16_t m_version = 0;
    uint16_t m_revision = 0;
    int32_t m_listenPort = 0;
};

class BCNetSettings : public BCPeerEndpoint {
public:
    BCNetSettings() = default;
    ~BCNetSettings();
    BCNetSettings(const BCNetSettings& other);
    BCNetSettings& operator=(const BCNetSettings& other);

    // The owned texts; each setter keeps a copy (null clears).
    void SetDisplayName(const char* text);
    void SetSocksPassword(const char* text);
    void SetSocksUserName(const char* text);
    const char* GetDisplayName() const { return m_displayName ? m_displayName : ""; }
    const char* GetSocksPassword() const { return m_socksPassword ? m_socksPassword : ""; }
    const char* GetSocksUserName() const { return m_socksUserName ? m_socksUserName : ""; }

    uint32_t m_socksIp = 0;     // network order
    uint16_t m_socksPort = 0;   // host order
    uint8_t m_socksVersion = 0; // 4 or 5
    uint8_t m_socksAuth = 0;    // non-zero: user name and password
    int32_t m_firewallTimeout = 0;
    int32_t m_firewallFromPort = -1;
    int32_t m_firewallToPort = -1;

private:
    char* m_displayName = nullptr;
    char* m_socksPassword = nullptr;
    char* m_socksUserName = nullptr;
};

// A heap copy of a text or null for null; shared by the records here.
char* BCDuplicateText(const char* text);
