#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrova {

// The addresses and ports that name one connection, as the local side sends it.
struct FlowKey {
    std::uint8_t family = 0;    // 4 or 6
    std::uint8_t protocol = 0;  // IPPROTO_TCP or IPPROTO_UDP
    std::array<std::uint8_t, 16> source{};
    std::array<std::uint8_t, 16> destination{};
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;

    bool isUDP() const;
    // The same connection seen from the other side.
    FlowKey reversed() const;
    // "10.0.0.1:443" or "[fd00::1]:443".
    std::string destinationText() const;

    friend bool operator==(const FlowKey&, const FlowKey&) = default;
};

struct FlowKeyHash {
    std::size_t operator()(const FlowKey& key) const;
};

// The conntrack entry a queued packet or a logged copy belongs to, as the kernel tells it.
// A new entry on the same addresses and ports is another connection, whatever its
// sequence numbers.
struct ConnectionEntry {
    std::optional<std::uint32_t> id;
    std::uint32_t mark = 0;
};

// One outbound IP packet read far enough to place its payload in its flow.
struct Packet {
    FlowKey key;
    std::uint32_t sequence = 0;  // TCP only
    bool syn = false;
    bool finOrReset = false;
    bool urgent = false;  // URG: the receiver takes a byte out of the stream
    bool acknowledges = false;  // ACK
    std::uint32_t acknowledgement = 0;
    std::span<const std::uint8_t> payload;
};

// Reads an IPv4 or IPv6 packet carrying TCP or UDP. IPv6 extension headers are followed;
// fragments and anything else give none. The payload never reaches past `bytes`.
std::optional<Packet> parsePacket(std::span<const std::uint8_t> bytes);

}  // namespace kestrova
