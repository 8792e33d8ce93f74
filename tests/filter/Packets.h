/*
 * Builds IPv4 and IPv6 packets in memory for tests and loads recorded bytes from fixtures. tcp()
 * and udp() write the transport header, append the payload, then ask ipHeader() for a header of
 * matching size and put it in front. Checksums stay zero throughout, so these packets suit parsing
 * and not sending.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Outbound IP packets as the queue hands them over, for the daemon's tests.
namespace kestrova::test {

using Bytes = std::vector<std::uint8_t>;

// The defaults describe one IPv4 flow, so tests can pass {} where the addresses do not matter.
struct Endpoints {
    std::string source = "10.213.77.1";
    std::uint16_t sourcePort = 40000;
    std::string destination = "10.213.77.2";
    std::uint16_t destinationPort = 443;
};

// Writes in network byte order, high byte first: 443 becomes 0x01, 0xBB. The buffer must already
// reach past at + 1, since nothing is grown here.
inline void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

inline void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value));
}

// Looks at the source alone, and ipHeader() uses the answer for both addresses, so the two ends
// must be of the same family.
inline bool isV6(const Endpoints& ends) {
    return ends.source.find(':') != std::string::npos;
}

inline Bytes ipHeader(const Endpoints& ends, std::uint8_t protocol, std::size_t transportSize) {
    if (isV6(ends)) {
        Bytes header(40, 0);
        header[0] = 0x60;
        // IPv6 counts only what follows its 40-byte header, whereas the IPv4 length below includes
        // its own 20 bytes.
        put16(header, 4, static_cast<std::uint16_t>(transportSize));
        header[6] = protocol;
        header[7] = 64;
        inet_pton(AF_INET6, ends.source.c_str(), header.data() + 8);
        inet_pton(AF_INET6, ends.destination.c_str(), header.data() + 24);
        return header;
    }
    Bytes header(20, 0);
    // Version 4 and a header of 5 words of 4 bytes, which is 20 bytes without options.
    header[0] = 0x45;
    put16(header, 2, static_cast<std::uint16_t>(20 + transportSize));
    header[8] = 64;
    header[9] = protocol;
    inet_pton(AF_INET, ends.source.c_str(), header.data() + 12);
    inet_pton(AF_INET, ends.destination.c_str(), header.data() + 16);
    return header;
}

// A TCP segment with 12 bytes of options (the usual timestamps), ACK and PSH set.
inline Bytes tcp(const Endpoints& ends, std::uint32_t sequence, const Bytes& payload,
                 std::uint8_t flags = 0x18, std::uint32_t acknowledgement = 0) {
    // 20 fixed bytes and 12 for options make 32, written below as 8 words. The option bytes
    // themselves stay zero.
    Bytes segment(32, 0);
    put16(segment, 0, ends.sourcePort);
    put16(segment, 2, ends.destinationPort);
    put32(segment, 4, sequence);
    put32(segment, 8, acknowledgement);
    segment[12] = 8 << 4;
    segment[13] = flags;
    segment.insert(segment.end(), payload.begin(), payload.end());
    Bytes packet = ipHeader(ends, IPPROTO_TCP, segment.size());
    packet.insert(packet.end(), segment.begin(), segment.end());
    return packet;
}

inline Bytes udp(const Endpoints& ends, const Bytes& payload) {
    Bytes datagram(8, 0);
    put16(datagram, 0, ends.sourcePort);
    put16(datagram, 2, ends.destinationPort);
    // The UDP length includes its own 8-byte header: 20 bytes of payload give 28.
    put16(datagram, 4, static_cast<std::uint16_t>(8 + payload.size()));
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    Bytes packet = ipHeader(ends, IPPROTO_UDP, datagram.size());
    packet.insert(packet.end(), datagram.begin(), datagram.end());
    return packet;
}

inline Bytes text(std::string_view value) {
    return {value.begin(), value.end()};
}

// The captured client first bytes of the flow parsers' tests.
inline Bytes captured(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/../core/filter/fixtures/" + name,
                       std::ios::binary);
    // A file that cannot be opened gives empty Bytes here, so a wrong name shows up only in the
    // test that uses them.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::test
