// Events read from the bodies of server and peer packets as the peer wire
// lays them out, and the refusal of bodies whose counts overrun them.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCExternalApp.h"
#include "BCNetSettings.h"
#include "BCOwner.h"
#include "BCPeerPacket.h"
#include "BCProtocolPacket.h"
#include "RecordHex.h"
#include "ZCException.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A received packet with the body given as hex, rewound.
std::unique_ptr<BCProtocolPacket> Packet(const std::string& hex, uint16_t command = 2030, uint16_t version = 2)
{
    auto packet = std::make_unique<BCProtocolPacket>();
    FillStream(*packet, BytesOfHex(hex));
    packet->m_command = command;
    packet->m_version = version;
    // A body without a time of its own gives the event this time, so 777 in a result shows where
    // it came from.
    packet->m_sentTime.SetTime(777);
    return packet;
}

// Owner UIN 1001, type, then the text field as given, then the sender's
// address block with the flags.
std::string Common(const char* type, const std::string& text)
{
    // Numbers are little-endian: e9030000 is 0x3e9, or 1001, and d2040000 is port 1234. A text is
    // a two-byte length that counts the closing zero, then its bytes, so "hi" is 0300 686900.
    return "e9030000" + std::string(type) + text + "0100007f" + "0200007f" + "d2040000" + "04" + "00001000";
}

} // namespace

TEST(PacketEvents, AMessageRequestWithItsSequence)
{
    // The four bytes after the common part are the sequence, which is signed: ffffffff reads as
    // -1.
    auto p = Packet(Common("0100", "0300686900") + "ffffffff");
    BCSequencedEvent event(*p, 0);
    EXPECT_EQ(event.m_uin, 1001u);
    EXPECT_EQ(event.m_kind, EVENT_MESSAGE);
    EXPECT_STREQ(event.GetText(), "hi");
    EXPECT_EQ(event.m_ip, 0x7f000001u);
    EXPECT_EQ(event.m_port, 1234u);
    EXPECT_EQ(event.m_connectionType, 4);
    EXPECT_EQ(event.m_flags, 0x100000u);
    EXPECT_EQ(event.m_sequence, -1);
    EXPECT_EQ(event.m_direction, EVENT_RECEIVED);
    EXPECT_EQ(event.m_time.GetTime(), 777);

    // A stored message posted again by the core has its own time.
    auto stored = Packet("e9030000"
                         "15cd5b07"
                         "0100"
                         "0300686900",
                         2040, 3);
    // In this version 3 body the time follows the owner UIN: 15cd5b07 is 0x075bcd15, or 123456789,
    // and it wins over the packet's 777. The second argument 1 marks the event as sent, where 0
    // above gave received.
    BCEvent again(*stored, 1);
    EXPECT_EQ(again.m_time.GetTime(), 123456789);
    EXPECT_EQ(again.m_direction, EVENT_SENT);
    EXPECT_STREQ(again.GetText(), "hi");
    // The event has already read the body, so ReadPacketTime must find the time by itself,
    // wherever the stream stands.
    EXPECT_EQ(ReadPacketTime(*stored), 123456789);
}

TEST(PacketEvents, ChatAndFileRequestsAndTheFileAnswersPort)
{
    // After the room name comes the port twice: d2040000 is 1234, and 04d20000 is the same two
    // bytes swapped, kept unchanged as 0xd204. The sequence closes the body.
    auto chat = Packet(Common("0200", "0500746f6f6b00") + "0300726d00" + "d2040000" + "04d20000" + "feffffff");
    BCChatRequestEvent request(*chat, 0);
    EXPECT_STREQ(request.m_chatName, "rm");
    EXPECT_EQ(request.m_chatPort, 1234u);
    EXPECT_EQ(request.m_portFlag, 0xd204u);
    EXPECT_EQ(request.m_sequence, -2);

    // A file request has its port first, then the name, the size and the swapped port. Here both
    // ports are 0, and 00100000 is 0x1000, or 4096 bytes.
    auto file =
        Packet(Common("0300", "0300646f00") + "00000000" + "0600612e74787400" + "00100000" + "00000000" + "fdffffff");
    BCFileRequestEvent offered(*file, 0);
    EXPECT_STREQ(offered.m_fileName, "a.txt");
    EXPECT_EQ(offered.m_totalSize, 4096u);
    EXPECT_EQ(offered.m_filePort, 0u);
    EXPECT_EQ(offered.m_sequence, -3);

    // The answer: the port it listens on, an empty name, 0, the port swapped.
    auto answer = Packet(Common("0300", "0000") + "39300000" + "0000" + "00000000" + "30390000" + "fdffffff", 2010);
    BCFileRequestEvent accepted(*answer, 1);
    EXPECT_EQ(accepted.m_filePort, 12345u);
    EXPECT_EQ(accepted.m_sequence, -3);
    // With the first port 0, the swapped one is used instead: 30390000 reads as 0x3930, and
    // exchanging its bytes gives 0x3039, or 12345.
    auto swappedOnly = Packet(Common("0300", "0000") + "00000000" + "0000" + "00000000" + "30390000" + "fdffffff");
    BCFileRequestEvent older(*swappedOnly, 0);
    EXPECT_EQ(older.m_filePort, 12345u);
}

TEST(PacketEvents, ExternalRequestsCarryTheirParametersForEveryType)
{
    // The five texts are the command line, the name, an empty extension, the path and the
    // description, with a single byte after the second and the fifth. Then come the value 7 and
    // the sequence -4. An empty text is held as a null pointer.
    std::string tail = std::string("02000000") // a command
                       + "0300256900" + "0400506164" + "00" + "0000" + "0900633a5c702e65786500" + "0400646573" + "00"
                       + "07000000" + "fcffffff";
    // The part that follows the sequence in version 2: two empty texts, the text "sv", the flag,
    // the number of parameters, then one pair of name "n" and value "v".
    std::string server =
        std::string("0000") + "0000" + "0300737600" + "01000000" + "01000000" + "02006e00" + "02007600" + "00000000";
    auto v2 = Packet(Common("0a00", "0300676f00") + tail + server);
    BCExternalRequestEvent event(*v2, 0);
    EXPECT_EQ(event.m_applicationType, EXTERNAL_COMMAND);
    EXPECT_STREQ(event.m_commandLine, "%i");
    EXPECT_STREQ(event.m_applicationName, "Pad");
    EXPECT_EQ(event.m_extension, nullptr);
    EXPECT_STREQ(event.m_path, "c:\\p.exe");
    EXPECT_STREQ(event.m_description, "des");
    EXPECT_EQ(event.m_url, nullptr) << "the fifth text is the description";
    EXPECT_EQ(event.m_externalValue, 7u);
    EXPECT_EQ(event.m_sequence, -4);
    EXPECT_STREQ(event.m_serverText, "sv");
    EXPECT_EQ(event.m_flag, 1);
    ASSERT_NE(event.GetParameter(0), nullptr);
    EXPECT_STREQ(event.GetParameter(0)->m_value, "v");

    // A version 1 body ends at the sequence. The reader must not look for the server's part, so
    // its text and parameters stay null, while the flag still comes out as 1.
    auto v1 = Packet(Common("0a00", "0300676f00") + tail, 2030, 1);
    BCExternalRequestEvent old(*v1, 0);
    EXPECT_EQ(old.m_flag, 1);
    EXPECT_EQ(old.m_serverText, nullptr);
    EXPECT_EQ(old.m_parameters, nullptr);

    // The counts are 65 and 3, yet the body holds one pair. Its last four zero bytes could still
    // pass for a second, empty pair, so 3 is the smallest count that must run past the end.
    for (const char* count : {"41000000", "03000000"}) {
        SCOPED_TRACE(count);
        std::string hostile =
            std::string("0000") + "0000" + "0000" + "00000000" + count + "02006e00" + "02007600" + "00000000";
        auto p = Packet(Common("0a00", "0000") + tail + hostile);
        EXPECT_THROW(BCExternalRequestEvent refused(*p, 0), ZCException);
    }
}

TEST(PacketEvents, ContactsBlocksAreBoundedBeforeTheyAreTaken)
{
    // Two contacts, 1001 "A" and 1002 "B". The block takes 2 + 2 * (4 + 4) = 18 bytes, which is
    // the 0x12 sent as its length.
    std::string block = "0200"
                        "e9030000"
                        "02004100"
                        "ea030000"
                        "02004200";
    auto p = Packet(Common("1300", "12000000" + block) + "ffffffff");
    BCSequencedEvent contacts(*p, 0);
    ASSERT_EQ(contacts.GetBlockLength(), 18);
    // The block holds zero bytes, so it is compared by its length and not as a text that ends at
    // the first zero.
    EXPECT_EQ(HexOf(reinterpret_cast<const uint8_t*>(contacts.GetText()), 18), block);
    EXPECT_EQ(contacts.m_sequence, -1);

    struct Case {
        const char* length;
        // Three ways to be refused: 513 bytes that are all present but one over the limit; 64
        // bytes claimed where 18 follow; and ffffffff, which would be -1 if taken as signed.
        std::string bytes;
    } refused[] = {{"01020000", std::string(513 * 2, '0')}, {"40000000", block}, {"ffffffff", block}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.length);
        auto bad = Packet("e9030000"
                          "1300"
                          + std::string(c.length) + c.bytes);
        EXPECT_THROW(BCEvent event(*bad, 0), ZCException);
    }
    // Held whole: a 512-byte block is the largest taken.
    auto largest = Packet("e9030000"
                          "1300"
                          "00020000"
                          + std::string(512 * 2, '1'));
    // This body also ends right after its block, without the address fields, and is accepted. The
    // refusals above therefore come from the length and not from the missing fields.
    BCEvent held(*largest, 0);
    EXPECT_EQ(held.GetBlockLength(), 512);
}

TEST(PacketEvents, PeerPacketAndNetSettingsFromTheRecords)
{
    BCOwner owner(1001);
    // Each address differs, so a field filled from the wrong record or from the wrong one of its
    // two addresses would show.
    owner.m_ip = 0x0100000a;
    owner.m_realIp = 0x0200000a;
    owner.SetNick("me");
    BCContact contact(0, 2002, "you", nullptr, nullptr, nullptr, 0);
    contact.m_protocolVersion = 3;
    contact.m_secondVersion = 1;
    contact.m_port = 4321;
    contact.m_ip = 0x0300000a;
    contact.m_realIp = 0x0400000a;
    contact.m_connectionType = 4;
    BCPeerPacket packet(owner, contact, 2030);
    EXPECT_EQ(packet.m_command, 2030);
    EXPECT_EQ(packet.m_peerUin, 2002u);
    EXPECT_EQ(packet.m_ownerUin, 1001u);
    EXPECT_EQ(packet.m_peerVersion, 3);
    EXPECT_EQ(packet.m_peerRevisionWord, 1);
    EXPECT_EQ(packet.m_peerPort, 4321u);
    EXPECT_EQ(packet.m_ownerIp, 0x0100000au);
    EXPECT_EQ(packet.m_peerRealIp, 0x0400000au);

    BCNetSettings settings;
    contact.FillNetAddress(settings);
    EXPECT_EQ(settings.m_uin, 2002u);
    EXPECT_EQ(settings.m_port, 4321);
    // The contact has one port, and it fills both port fields.
    EXPECT_EQ(settings.m_secondPort, 4321);
    EXPECT_STREQ(settings.GetDisplayName(), "you");
    // The same settings object is filled again while it still holds the contact's values, so the
    // owner's UIN and name must replace them.
    owner.FillNetSettings(settings);
    EXPECT_EQ(settings.m_uin, 1001u);
    EXPECT_STREQ(settings.GetDisplayName(), "me") << "the owner's own name, not its list entry's";
}
