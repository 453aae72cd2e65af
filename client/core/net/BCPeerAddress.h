// The remote side of a connection: who it is, where it is reached and what
// its greeting announced. The connection that holds one owns it.
#pragma once
#include "BCNetSettings.h"
#include <cstdint>

class BCPeerAddress {
public:
    BCPeerAddress() = default;
    ~BCPeerAddress();
    BCPeerAddress(const BCPeerAddress& other);
    BCPeerAddress& operator=(const BCPeerAddress& other);

    void SetText(const char* text);
    const char* GetText() const { return m_text ? m_text : ""; }

    uint32_t m_uin = 0;
    uint32_t m_ip = 0;
    uint32_t m_realIp = 0;
    uint8_t m_connectionType = BC_CONN_INCOMING;
    int32_t m_port = 0;
    int32_t m_secondPort = 0; // set equal to the port when a greeting is read
    uint16_t m_version = 0;
    uint16_t m_revision = 0;
    int32_t m_listenPort = 0;

private:
    char* m_text = nullptr;
};
