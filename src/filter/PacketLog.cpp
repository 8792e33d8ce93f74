#include "filter/PacketLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kestrova {

namespace {

constexpr std::size_t logBufferSize = 1 << 16;

nlmsghdr* configMessage(char* buffer, std::uint16_t group, std::uint16_t flags) {
    nlmsghdr* message = mnl_nlmsg_put_header(buffer);
    message->nlmsg_type = (NFNL_SUBSYS_ULOG << 8) | NFULNL_MSG_CONFIG;
    message->nlmsg_flags = NLM_F_REQUEST | flags;
    auto* header = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(nfgenmsg)));
    header->nfgen_family = AF_UNSPEC;
    header->version = NFNETLINK_V0;
    header->res_id = htons(group);
    return message;
}

struct LogDelivery {
    const PacketLog::Handler* handler;
};

struct LogAttributes {
    const nlattr* payload = nullptr;
    const nlattr* connection = nullptr;
};

int onLogAttribute(const nlattr* attribute, void* data) {
    auto& found = *static_cast<LogAttributes*>(data);
    if (mnl_attr_get_type(attribute) == NFULA_PAYLOAD) {
        found.payload = attribute;
    } else if (mnl_attr_get_type(attribute) == NFULA_CT) {
        found.connection = attribute;
    }
    return MNL_CB_OK;
}

int onLogMessage(const nlmsghdr* message, void* data) {
    if ((message->nlmsg_type & 0xFF) != NFULNL_MSG_PACKET) {
        return MNL_CB_OK;
    }
    LogAttributes found;
    mnl_attr_parse(message, sizeof(nfgenmsg), onLogAttribute, &found);
    if (found.payload != nullptr) {
        const ConnectionEntry connection =
            found.connection != nullptr ? connectionEntry(found.connection) : ConnectionEntry{};
        (*static_cast<LogDelivery*>(data)->handler)(
            {static_cast<const std::uint8_t*>(mnl_attr_get_payload(found.payload)),
             mnl_attr_get_payload_len(found.payload)},
            connection);
    }
    return MNL_CB_OK;
}

}  // namespace

void PacketLog::close() {
    socket_.close();
}

int PacketLog::fd() const {
    return socket_.fd();
}

bool PacketLog::open(std::uint16_t group, std::string& error) {
    return socket_.openNamingConnections(connections_, error, [this, group](std::string& failure) {
        return openSocket(group, failure);
    });
}

bool PacketLog::openSocket(std::uint16_t group, std::string& error) {
    buffer_.resize(logBufferSize);
    // Room for the copies of a burst of new connections.
    if (!socket_.open(4 << 20, error) || !configure(group, error)) {
        return false;
    }
    fcntl(fd(), F_SETFL, fcntl(fd(), F_GETFL) | O_NONBLOCK);
    return true;
}

bool PacketLog::configure(std::uint16_t group, std::string& error) {
    const auto failed = [&error, group](const char* what) {
        const int cause = errno;
        error =
            std::string(what) + " log group " + std::to_string(group) + ": " + std::strerror(cause);
        errno = cause;  // the caller tells a missing feature from a failure by it
        return false;
    };
    nlmsghdr* message = configMessage(buffer_.data(), group, NLM_F_ACK);
    const nfulnl_msg_config_cmd bind{NFULNL_CFG_CMD_BIND};
    mnl_attr_put(message, NFULA_CFG_CMD, sizeof bind, &bind);
    // The headers are all that is read of a copy.
    const nfulnl_msg_config_mode mode{htonl(128), NFULNL_COPY_PACKET, 0};
    mnl_attr_put(message, NFULA_CFG_MODE, sizeof mode, &mode);
    // The rule says how many copies go in one message; fewer go once the first has waited
    // 10 ms. A confirmation may wait that long (the flow's outgoing packets are still read
    // meanwhile), and the daemon wakes once for many connections, not for each packet.
    mnl_attr_put_u32(message, NFULA_CFG_TIMEOUT, htonl(1));
    // Each copy names its conntrack entry: a copy from a connection since replaced on the
    // same ports confirms nothing. The kernel may answer EAGAIN while it loads its conntrack
    // link; the caller tries again.
    if (connections_) {
        mnl_attr_put_u16(message, NFULA_CFG_FLAGS, htons(NFULNL_CFG_F_CONNTRACK));
    }
    if (mnl_socket_sendto(socket_.get(), message, message->nlmsg_len) < 0) {
        return failed("binding");
    }
    // Another process holding the group is told in the answer.
    const ssize_t n = mnl_socket_recvfrom(socket_.get(), buffer_.data(), buffer_.size());
    if (n < 0 || mnl_cb_run(buffer_.data(), static_cast<std::size_t>(n), message->nlmsg_seq,
                            socket_.port(), nullptr, nullptr) < 0) {
        return failed("binding");
    }
    return true;
}

void PacketLog::receive(const Handler& handler) {
    LogDelivery delivery{&handler};
    // A short turn: new connections' first packets wait in the queue meanwhile.
    for (int turn = 0; turn < 4; ++turn) {
        const ssize_t n = recv(fd(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n < 0) {
            return;  // drained, or copies were lost (ENOBUFS): later ones still come
        }
        mnl_cb_run(buffer_.data(), static_cast<std::size_t>(n), 0, socket_.port(), onLogMessage,
                   &delivery);
    }
}

}  // namespace kestrova
