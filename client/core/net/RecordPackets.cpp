// Where the records meet the wire: events read from server and peer
// packets, the peer packet built for a contact, and the address and
// connection settings that the owner and contacts hand to the network
// threads.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCFileList.h"
#include "BCNetSettings.h"
#include "BCOwner.h"
#include "BCPeerPacket.h"
#include "BCProtocolPacket.h"
#include "TextHelpers.h"
#include "ZCException.h"

namespace {

// A stored message that the core posts again carries its own time.
constexpr uint16_t COMMAND_STORED_MESSAGE = 2040;

// Reads events out of packets and copies owner and contact data into peer packets and network
// settings. The event constructors form a chain: BCEvent rewinds the packet and reads the common
// start, and each derived class goes on from where its base stopped. The order of reads is
// therefore the wire format, and a field added to a base shifts everything the derived classes
// read. SwapPort exchanges the two low bytes and drops the rest.
uint32_t SwapPort(uint32_t value) { return uint32_t(((value & 0xFF) << 8) | ((value >> 8) & 0xFF)); }

} // namespace

BCEvent::BCEvent(BCProtocolPacket& packet, int sent)
{
    m_direction = sent ? EVENT_SENT : EVENT_RECEIVED;
    packet.Seek(0);
    m_uin = uint32_t(packet.ReadInt());
    // In a stored message the time is part of the body, so this read also moves the position on to
    // the kind; other packets have no such field.
    if (packet.m_command == COMMAND_STORED_MESSAGE)
        m_time.SetTime(packet.ReadInt());
    else
        m_time.SetTime(packet.m_sentTime.GetTime());
    m_kind = packet.ReadShort();
    if (m_kind == EVENT_CONTACTS) {
        // The block is checked against what the packet holds before any of
        // it is taken.
        int32_t length = packet.ReadInt();
        // The sign is tested before the length is converted to size_t below, where a negative
        // value would become huge. The last test keeps a short packet from claiming a longer
        // block.
        if (length < 0 || length > CONTACTS_BLOCK_LIMIT || length > StreamBytesLeft(packet))
            throw ZCException(1);
        // One byte more than the block, for the terminator set below; m_blockLength does not count
        // it.
        char* block = new char[size_t(length) + 1];
        try {
            packet.ReadBlock(block, length);
        } catch (...) {
            // An exception here leaves the constructor unfinished, so the destructor would not run
            // and the block has to be freed by hand.
            delete[] block;
            throw;
        }
        block[length] = '\0';
        m_text = block;
        m_blockLength = length;
    } else {
        m_text = packet.ReadNewString();
    }
    m_outcome = OUTCOME_UNANSWERED;
    m_flags = EVENT_FLAG_ORDINARY;
}

BCPeerEvent::BCPeerEvent(BCProtocolPacket& packet, int sent) : BCEvent(packet, sent)
{
    m_ip = uint32_t(packet.ReadInt());
    m_realIp = uint32_t(packet.ReadInt());
    m_port = uint32_t(packet.ReadInt());
    m_connectionType = packet.ReadByte();
    int32_t status = packet.ReadInt();
    // One wire value fills both fields, replacing the defaults that BCEvent has just set.
    m_outcome = status;
    m_flags = uint32_t(status);
}

BCSequencedEvent::BCSequencedEvent(BCProtocolPacket& packet, int sent) : BCPeerEvent(packet, sent)
{
    m_sequence = packet.ReadInt();
}

BCChatRequestEvent::BCChatRequestEvent(BCProtocolPacket& packet, int sent) : BCPeerEvent(packet, sent)
{
    m_chatName = packet.ReadNewString();
    m_chatPort = uint32_t(packet.ReadInt());
    m_portFlag = uint32_t(packet.ReadInt());
    m_sequence = packet.ReadInt();
}

// A request carries 0 in both port fields; an answer the port it listens on
// first and the same port byte-swapped fourth.
BCFileRequestEvent::BCFileRequestEvent(BCProtocolPacket& packet, int sent) : BCPeerEvent(packet, sent)
{
    m_reserved = uint32_t(packet.ReadInt());
    m_fileName = packet.ReadNewString();
    m_totalSize = uint32_t(packet.ReadInt());
    uint32_t swapped = uint32_t(packet.ReadInt());
    // The first field wins when it is not 0. Otherwise the swapped one is turned back: 0x901F
    // gives 0x1F90, and a request's 0 stays 0.
    m_filePort = m_reserved ? m_reserved : SwapPort(swapped);
    m_sequence = packet.ReadInt();
}

BCExternalRequestEvent::BCExternalRequestEvent(BCProtocolPacket& packet, int sent) : BCPeerEvent(packet, sent)
{
    m_applicationType = packet.ReadInt();
    m_commandLine = packet.ReadNewString();
    m_applicationName = packet.ReadNewString();
    m_extension = packet.ReadNewString();
    m_path = packet.ReadNewString();
    m_description = packet.ReadNewString();
    m_externalValue = uint32_t(packet.ReadInt());
    m_sequence = packet.ReadInt();
    // Packets below version 2 end after the sequence, so reading on would run past their fields.
    if (packet.m_version < 2) {
        m_flag = 1;
        return;
    }
    m_serverCommandLine = packet.ReadNewString();
    m_serverPath = packet.ReadNewString();
    m_serverText = packet.ReadNewString();
    m_flag = packet.ReadInt();
    // The number is read before the call, so ReadParameters starts at the byte after it.
    ReadParameters(packet, packet.ReadInt());
}

int32_t ReadPacketTime(BCProtocolPacket& packet)
{
    // Rewinds and skips the leading number to reach the second one, the place where a stored
    // message keeps its time. The packet is left positioned behind it.
    packet.Seek(0);
    packet.ReadInt();
    return packet.ReadInt();
}

// Copies the addresses and versions at construction, so later changes to the owner or contact do
// not reach this packet.
BCPeerPacket::BCPeerPacket(const BCOwner& owner, const BCContact& contact, uint16_t command)
    : BCProtocolPacket(command, 0), m_peerVersion(contact.m_protocolVersion),
      m_peerRevisionWord(contact.m_secondVersion), m_peerUin(contact.m_uin), m_ownerUin(owner.m_uin),
      m_peerPort(contact.m_port), m_ownerIp(owner.m_ip), m_ownerRealIp(owner.m_realIp), m_peerIp(contact.m_ip),
      m_peerRealIp(contact.m_realIp), m_peerConnectionType(uint32_t(contact.m_connectionType))
{
}

void BCContact::FillNetAddress(BCNetSettings& settings) const
{
    settings.m_uin = m_uin;
    settings.m_ip = m_ip;
    settings.m_realIp = m_realIp;
    settings.m_connectionType = uint8_t(m_connectionType);
    settings.m_port = int32_t(m_port);
    settings.m_secondPort = int32_t(m_port);
    settings.m_version = m_protocolVersion;
    settings.m_revision = m_secondVersion;
    settings.SetDisplayName(GetDisplayName());
}

void BCOwner::FillNetSettings(BCNetSettings& settings) const
{
    // The owner's address part is filled the same way as a contact's; the proxy and firewall
    // values are then added to it.
    FillNetAddress(settings);
    const BCConnectionSettings& c = BCPreferences::Connection();
    settings.SetSocksPassword(c.socksPassword);
    settings.SetSocksUserName(c.socksUserName);
    settings.m_socksPort = uint16_t(c.socksPort);
    settings.m_socksVersion = c.socksVersion;
    settings.m_socksAuth = c.socksAuthentication;
    settings.m_firewallTimeout = c.firewall && c.useFirewallTimeout ? c.firewallTimeout : -1;
    // Behind a SOCKS proxy the port range is ignored even when it is switched on. Both ends then
    // become -1, which ChooseListenPort takes as no range.
    bool range = c.firewall && !c.socks && c.useFirewallRangePorts;
    settings.m_firewallFromPort = range ? c.firewallFromPort : -1;
    settings.m_firewallToPort = range ? c.firewallToPort : -1;
}
