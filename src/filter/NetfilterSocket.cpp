/*
 * Wraps a libmnl netlink socket for netfilter and reads the id and mark out of nested conntrack
 * attributes. A failed open() may leave the socket allocated; close() or the destructor releases
 * it.
 */
#include "filter/NetfilterSocket.h"

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kestrova {

NetfilterSocket::~NetfilterSocket() {
    close();
}

bool NetfilterSocket::open(int receiveBuffer, std::string& error) {
    socket_ = mnl_socket_open(NETLINK_NETFILTER);
    if (socket_ == nullptr || mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        error = std::string("netlink socket: ") + std::strerror(errno);
        return false;
    }
    port_ = mnl_socket_get_portid(socket_);
    // Beyond the system's limit: the daemon runs as root.
    setsockopt(fd(), SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer);
    return true;
}

bool NetfilterSocket::openNamingConnections(
    bool& connections, std::string& error,
    const std::function<bool(std::string& error)>& openSocket) {
    connections = true;
    if (openSocket(error)) {
        return true;
    }
    // Only EOPNOTSUPP leads to a second try, so `openSocket` must leave errno as its failing call
    // set it.
    if (errno != EOPNOTSUPP) {
        return false;
    }
    // The first socket is released before the retry, because open() overwrites socket_ without
    // closing it. `connections` is already false when `openSocket` runs again.
    close();
    connections = false;
    error.clear();
    return openSocket(error);
}

void NetfilterSocket::close() {
    if (socket_ != nullptr) {
        mnl_socket_close(socket_);
        socket_ = nullptr;
    }
}

int NetfilterSocket::fd() const {
    return socket_ == nullptr ? -1 : mnl_socket_get_fd(socket_);
}

namespace {

int onConntrackAttribute(const nlattr* attribute, void* data) {
    auto& entry = *static_cast<ConnectionEntry*>(data);
    const auto type = mnl_attr_get_type(attribute);
    // Attributes of other types or of the wrong size are skipped, leaving the entry's field at its
    // default. The values arrive in network byte order.
    if ((type == CTA_ID || type == CTA_MARK) &&
        mnl_attr_validate(attribute, MNL_TYPE_U32) >= 0) {
        const std::uint32_t value = ntohl(mnl_attr_get_u32(attribute));
        if (type == CTA_ID) {
            entry.id = value;
        } else {
            entry.mark = value;
        }
    }
    return MNL_CB_OK;
}

}  // namespace

ConnectionEntry connectionEntry(const nlattr* nested) {
    ConnectionEntry entry;
    mnl_attr_parse_nested(nested, onConntrackAttribute, &entry);
    return entry;
}

}  // namespace kestrova
