/*
 * Reads raw IP bytes into a Packet and gives flow keys their text, hash and reverse. parsePacket
 * chooses a reader by IP version; the reader fills in addresses and protocol, settles where the
 * packet ends, and passes the partly filled Packet to readTransport for ports, TCP fields and
 * payload. Input that is too short for its headers gives none rather than a partial result. The
 * payload is a view into the caller's bytes, so it lasts only as long as they do.
 */
#include "filter/Packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace kestrova {

namespace {

// Big-endian, as on the wire: 0x01 0xBB gives 443. Neither this nor read32 checks lengths, so
// callers do that first.
std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read16(bytes, at)) << 16 | read16(bytes, at + 2);
}

// Transport header at `at`, packet (IP header included) ends at `end`.
std::optional<Packet> readTransport(std::span<const std::uint8_t> bytes, std::size_t at,
                                    std::size_t end, Packet packet) {
    if (packet.key.protocol == IPPROTO_UDP) {
        if (at + 8 > end) {
            return std::nullopt;
        }
        packet.key.sourcePort = read16(bytes, at);
        packet.key.destinationPort = read16(bytes, at + 2);
        packet.payload = bytes.subspan(at + 8, end - at - 8);
        return packet;
    }
    if (at + 20 > end) {
        return std::nullopt;
    }
    // The upper four bits count 32-bit words: 0x50 gives 5 * 4 = 20 bytes, 0x80 gives 32. The
    // check below keeps the payload length from wrapping below zero.
    const std::size_t headerLength = static_cast<std::size_t>(bytes[at + 12] >> 4) * 4;
    if (headerLength < 20 || at + headerLength > end) {
        return std::nullopt;
    }
    const std::uint8_t flags = bytes[at + 13];
    packet.key.sourcePort = read16(bytes, at);
    packet.key.destinationPort = read16(bytes, at + 2);
    packet.sequence = read32(bytes, at + 4);
    packet.syn = (flags & 0x02) != 0;
    packet.finOrReset = (flags & 0x05) != 0;
    packet.urgent = (flags & 0x20) != 0;
    packet.acknowledges = (flags & 0x10) != 0;
    packet.acknowledgement = read32(bytes, at + 8);
    packet.payload = bytes.subspan(at + headerLength, end - at - headerLength);
    return packet;
}

std::optional<Packet> readIPv4(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 20) {
        return std::nullopt;
    }
    const std::size_t headerLength = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    // A segmentation-offload packet may carry more than its length field says; the buffer
    // is what reaches the wire.
    std::size_t end = read16(bytes, 2);
    if (end == 0 || end > bytes.size()) {
        end = bytes.size();
    }
    // The mask covers the more-fragments bit (0x2000) and the 13-bit offset but not
    // don't-fragment: 0x4000 passes, 0x2000 does not.
    const bool fragment = (read16(bytes, 6) & 0x3FFF) != 0;
    if (headerLength < 20 || headerLength > end || fragment) {
        return std::nullopt;
    }
    Packet packet;
    packet.key.family = 4;
    packet.key.protocol = bytes[9];
    // IPv4 fills the first 4 of 16 bytes; the rest stay zero, so equal addresses compare and hash
    // alike.
    std::copy_n(bytes.begin() + 12, 4, packet.key.source.begin());
    std::copy_n(bytes.begin() + 16, 4, packet.key.destination.begin());
    if (packet.key.protocol != IPPROTO_TCP && packet.key.protocol != IPPROTO_UDP) {
        return std::nullopt;
    }
    return readTransport(bytes, headerLength, end, packet);
}

std::optional<Packet> readIPv6(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 40) {
        return std::nullopt;
    }
    // The length field leaves out the fixed header: 20 means the packet ends at 60.
    std::size_t end = 40 + static_cast<std::size_t>(read16(bytes, 4));
    if (end == 40 || end > bytes.size()) {
        end = bytes.size();
    }
    Packet packet;
    packet.key.family = 6;
    std::copy_n(bytes.begin() + 8, 16, packet.key.source.begin());
    std::copy_n(bytes.begin() + 24, 16, packet.key.destination.begin());
    std::uint8_t next = bytes[6];
    std::size_t at = 40;
    // The bound allows up to seven extension headers ahead of TCP or UDP.
    for (int hops = 0; hops < 8; ++hops) {
        if (next == IPPROTO_TCP || next == IPPROTO_UDP) {
            packet.key.protocol = next;
            return readTransport(bytes, at, end, packet);
        }
        const bool extension =
            next == IPPROTO_HOPOPTS || next == IPPROTO_ROUTING || next == IPPROTO_DSTOPTS;
        if (!extension || at + 8 > end) {
            return std::nullopt;
        }
        next = bytes[at];
        // The length byte counts 8-byte units after the first: 0 skips 8 bytes, 2 skips 24.
        at += (static_cast<std::size_t>(bytes[at + 1]) + 1) * 8;
    }
    return std::nullopt;
}

}  // namespace

bool FlowKey::isUDP() const {
    return protocol == IPPROTO_UDP;
}

FlowKey FlowKey::reversed() const {
    FlowKey other = *this;
    std::swap(other.source, other.destination);
    std::swap(other.sourcePort, other.destinationPort);
    return other;
}

std::string FlowKey::destinationText() const {
    char address[INET6_ADDRSTRLEN] = {};
    inet_ntop(family == 4 ? AF_INET : AF_INET6, destination.data(), address, sizeof address);
    std::string text;
    if (family == 6) {
        text += '[';
    }
    text += address;
    if (family == 6) {
        text += ']';
    }
    text += ':';
    text += std::to_string(destinationPort);
    return text;
}

// Hashes the key's raw bytes. That agrees with operator== only while the struct has no padding, as
// now (38 bytes of fields); a new field must not bring any.
std::size_t FlowKeyHash::operator()(const FlowKey& key) const {
    std::string_view raw(reinterpret_cast<const char*>(&key), sizeof key);
    return std::hash<std::string_view>{}(raw);
}

std::optional<Packet> parsePacket(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    switch (bytes[0] >> 4) {
        case 4:
            return readIPv4(bytes);
        case 6:
            return readIPv6(bytes);
        default:
            return std::nullopt;
    }
}

}  // namespace kestrova
