// The owned texts of the settings and peer address records.
#include "BCNetSettings.h"
#include "BCPeerAddress.h"
#include <cstring>

// Gives the settings and peer address records their own heap copies of texts. Both copy
// constructors start from the null defaults and run the assignment, which copies the endpoint part
// as one and sends each text through its setter; the setters share one replace step. Null stays
// null, while an empty text becomes a one-byte copy.
char* BCDuplicateText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = new char[n];
    memcpy(copy, text, n);
    return copy;
}

static void ReplaceText(char*& field, const char* text)
{
    // Copying before freeing lets text point into the field's own buffer, and keeps the old text
    // if the allocation throws.
    char* copy = BCDuplicateText(text);
    delete[] field;
    field = copy;
}

BCNetSettings::~BCNetSettings()
{
    delete[] m_displayName;
    delete[] m_socksPassword;
    delete[] m_socksUserName;
}

BCNetSettings::BCNetSettings(const BCNetSettings& other) { *this = other; }

BCNetSettings& BCNetSettings::operator=(const BCNetSettings& other)
{
    if (this == &other)
        return *this;
    // Members are copied by hand, so a new one has to be added here; the copy constructor depends
    // on it too.
    BCPeerEndpoint::operator=(other);
    m_socksIp = other.m_socksIp;
    m_socksPort = other.m_socksPort;
    m_socksVersion = other.m_socksVersion;
    m_socksAuth = other.m_socksAuth;
    m_firewallTimeout = other.m_firewallTimeout;
    m_firewallFromPort = other.m_firewallFromPort;
    m_firewallToPort = other.m_firewallToPort;
    SetDisplayName(other.m_displayName);
    SetSocksPassword(other.m_socksPassword);
    SetSocksUserName(other.m_socksUserName);
    return *this;
}

void BCNetSettings::SetDisplayName(const char* text) { ReplaceText(m_displayName, text); }

void BCNetSettings::SetSocksPassword(const char* text) { ReplaceText(m_socksPassword, text); }

void BCNetSettings::SetSocksUserName(const char* text) { ReplaceText(m_socksUserName, text); }

BCPeerAddress::~BCPeerAddress() { delete[] m_text; }

BCPeerAddress::BCPeerAddress(const BCPeerAddress& other) { *this = other; }

BCPeerAddress& BCPeerAddress::operator=(const BCPeerAddress& other)
{
    if (this == &other)
        return *this;
    BCPeerEndpoint::operator=(other);
    SetText(other.m_text);
    return *this;
}

void BCPeerAddress::SetText(const char* text) { ReplaceText(m_text, text); }
