#include "filter/NetfilterSocket.h"

#include <libmnl/libmnl.h>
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

void NetfilterSocket::close() {
    if (socket_ != nullptr) {
        mnl_socket_close(socket_);
        socket_ = nullptr;
    }
}

int NetfilterSocket::fd() const {
    return socket_ == nullptr ? -1 : mnl_socket_get_fd(socket_);
}

}  // namespace kestrova
