#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "filter/NetfilterSocket.h"

namespace kestrova {

// Copies of the packets a firewall rule logs to one netfilter log group. The packets
// themselves went on at once: reading a copy never delays one. Copies the socket has no
// room for are lost.
class PacketLog {
public:
    bool open(std::uint16_t group, std::string& error);
    void close();
    int fd() const;

    using Handler = std::function<void(std::span<const std::uint8_t>, const ConnectionEntry&)>;
    // Hands the copies waiting now (each the start of an IP packet, with its conntrack entry)
    // to `handler`, a bounded number of reads' worth.
    void receive(const Handler& handler);

private:
    bool openSocket(std::uint16_t group, std::string& error);
    bool configure(std::uint16_t group, std::string& error);

    NetfilterSocket socket_;
    std::vector<char> buffer_;
    bool connections_ = true;  // each copy names its conntrack entry
};

}  // namespace kestrova
