// The remote side of a connection: who it is, where it is reached and what
// its greeting announced. The connection that holds one owns it.
#pragma once
#include "BCNetSettings.h"
#include <cstdint>

class BCPeerAddress : public BCPeerEndpoint {
public:
    BCPeerAddress() = default;
    ~BCPeerAddress();
    BCPeerAddress(const BCPeerAddress& other);
    BCPeerAddress& operator=(const BCPeerAddress& other);

    void SetText(const char* text);
    const char* GetText() const { return m_text ? m_text : ""; }

private:
    char* m_text = nullptr;
};
