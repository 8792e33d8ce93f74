#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "filter/Packet.h"

struct mnl_socket;
struct nlattr;

namespace kestrova {

// A bound netlink socket to netfilter, closed with its owner.
class NetfilterSocket {
public:
    NetfilterSocket() = default;
    ~NetfilterSocket();
    NetfilterSocket(const NetfilterSocket&) = delete;
    NetfilterSocket& operator=(const NetfilterSocket&) = delete;

    // With room for `receiveBuffer` bytes of messages waiting to be read.
    bool open(int receiveBuffer, std::string& error);
    // Opens with `openSocket` asking for each message's conntrack entry where the kernel can
    // say it, and without where it is built without that; `connections` says which it got.
    bool openNamingConnections(bool& connections, std::string& error,
                               const std::function<bool(std::string& error)>& openSocket);
    void close();
    int fd() const;
    std::uint32_t port() const { return port_; }
    mnl_socket* get() const { return socket_; }

private:
    mnl_socket* socket_ = nullptr;
    std::uint32_t port_ = 0;
};

// The conntrack entry described by a queue's or log group's nested conntrack attribute.
ConnectionEntry connectionEntry(const nlattr* nested);

}  // namespace kestrova
