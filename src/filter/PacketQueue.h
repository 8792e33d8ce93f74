#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "filter/NetfilterSocket.h"
#include "filter/Packet.h"

namespace kestrova {

struct QueuedPacket {
    std::uint32_t id = 0;
    std::uint32_t mark = 0;
    std::optional<uid_t> uid;             // the sending socket's owner
    std::span<const std::uint8_t> bytes;  // the IP packet
    ConnectionEntry connection;
};

// One netfilter queue, read without blocking. Packets the queue cannot hold are dropped
// (never passed unread): the sender's retransmission comes back once there is room.
class PacketQueue {
public:
    // Packets the kernel keeps waiting for a verdict at most.
    static constexpr std::uint32_t maxLength = 65536;

    PacketQueue() = default;
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    bool open(std::uint16_t number, std::string& error);
    void close();
    int fd() const;
    // Whether each packet comes with its conntrack entry.
    bool namesConnections() const { return connections_; }

    // Hands packets waiting now to `handler`, a bounded number of reads' worth (the socket
    // stays readable when more wait); false when the socket failed.
    bool receive(const std::function<void(const QueuedPacket&)>& handler);
    // Lets the packet go, with the given mark when there is one.
    void accept(std::uint32_t id, std::optional<std::uint32_t> mark);

private:
    bool openSocket(std::uint16_t number, std::string& error);
    bool configure(std::uint16_t number, std::string& error);

    NetfilterSocket socket_;
    std::uint16_t number_ = 0;
    bool connections_ = true;  // each packet names its conntrack entry
    std::vector<char> buffer_;
};

}  // namespace kestrova
