/*
 * Feeds hand-built packets to the parser and checks the addresses, ports, protocol and payload
 * size it reports, then checks that packets it cannot place give no result. The packets come from
 * the builders in Packets.h, and single bytes are overwritten afterwards to produce the unusual
 * and broken ones.
 */
#include <gtest/gtest.h>

#include "Packets.h"
#include "filter/Packet.h"

namespace kestrova {
namespace {
namespace packettest {

using test::Bytes;

TEST(Packet, ReadsTheFlowAndPayloadOfEachKind) {
    struct Case {
        std::string name;
        Bytes packet;
        std::string destination;
        std::uint16_t sourcePort;
        bool udp;
        std::size_t payload;
    };
    const test::Endpoints v4;
    const test::Endpoints v6{"fd77:213::1", 40001, "fd77:213::2", 443};
    Bytes hopByHop = test::udp(v6, Bytes(30, 1));
    // An 8-byte hop-by-hop header before the UDP header.
    hopByHop[6] = IPPROTO_HOPOPTS;
    // The first byte names UDP as what follows. The second counts further 8-byte units, so 0 means
    // the header is just these 8 bytes.
    Bytes options{IPPROTO_UDP, 0, 0, 0, 0, 0, 0, 0};
    hopByHop.insert(hopByHop.begin() + 40, options.begin(), options.end());
    // The IPv6 length leaves out the fixed 40 bytes but includes extension headers: 8 + 8 + 30 =
    // 46.
    test::put16(hopByHop, 4, static_cast<std::uint16_t>(hopByHop.size() - 40));
    Bytes offload = test::tcp(v4, 7, Bytes(100, 2));
    // With no length to go by, the payload follows from the buffer: 152 - 20 - 32 = 100.
    test::put16(offload, 2, 0);  // segmentation offload leaves the length to the buffer
    const std::vector<Case> cases{
        {"tcp over ipv4", test::tcp(v4, 7, Bytes(100, 2)), "10.213.77.2:443", 40000, false, 100},
        {"tcp over ipv6", test::tcp(v6, 7, Bytes(50, 2)), "[fd77:213::2]:443", 40001, false, 50},
        {"udp over ipv4", test::udp(v4, Bytes(20, 3)), "10.213.77.2:443", 40000, true, 20},
        {"udp after an ipv6 extension header", hopByHop, "[fd77:213::2]:443", 40001, true, 30},
        {"a length field of 0", offload, "10.213.77.2:443", 40000, false, 100},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto packet = parsePacket(testCase.packet);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->key.destinationText(), testCase.destination);
        EXPECT_EQ(packet->key.sourcePort, testCase.sourcePort);
        EXPECT_EQ(packet->key.isUDP(), testCase.udp);
        EXPECT_EQ(packet->payload.size(), testCase.payload);
    }
    // Flags 0x02 is SYN alone, and the sequence number has its top bit set, so a signed reading
    // would show.
    const auto segment = parsePacket(test::tcp(v4, 0xDEADBEEF, {}, 0x02));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->sequence, 0xDEADBEEFu);
    EXPECT_TRUE(segment->syn);
}

TEST(Packet, RefusesWhatItCannotPlace) {
    Bytes fragment = test::tcp({}, 1, Bytes(10, 0));
    fragment[6] = 0x20;  // more fragments
    Bytes shortHeader = test::tcp({}, 1, Bytes(10, 0));
    // The header length sits in the upper four bits, in words of 4 bytes: 4 words are 16 bytes.
    shortHeader[20 + 12] = 4 << 4;  // a TCP header under 20 bytes
    Bytes icmp = test::udp({}, Bytes(10, 0));
    icmp[9] = IPPROTO_ICMP;
    Bytes truncated = test::tcp({}, 1, {});
    // Leaves the 20-byte IP header and 10 bytes of TCP, while the length field still says 52.
    truncated.resize(30);
    for (const auto& packet : {fragment, shortHeader, icmp, truncated, Bytes{}, Bytes{0x20, 1}}) {
        EXPECT_FALSE(parsePacket(packet));
    }
}

}  // namespace packettest
}  // namespace
}  // namespace kestrova
