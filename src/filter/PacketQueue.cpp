/*
 * Binds a netfilter queue over netlink, hands its packets to a handler and sends the verdicts
 * back. open sets up the socket and then the queue, and must succeed before receive or accept is
 * of use. receive reads into buffer_, and onQueueMessage turns messages into QueuedPackets whose
 * bytes point into that buffer, so a handler must copy what it keeps. The kernel holds a delivered
 * packet until accept is called with its id.
 */
#include "filter/PacketQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern "C" {
#include <libnetfilter_queue/libnetfilter_queue.h>
}

namespace kestrova {

namespace {

// The largest payload configure asks for (0xFFFF) plus room for the netlink headers and attributes
// around it.
constexpr std::size_t queueBufferSize = 0xFFFF + 8192;
// Enough for a verdict and its mark. accept builds it on the stack, so a handler may call accept
// while its packet still lies in buffer_.
constexpr std::size_t verdictSize = 512;

struct QueueDelivery {
    const std::function<void(const QueuedPacket&)>* handler;
};

// Runs once per message in a datagram. Without a packet header there is no id to answer with, so
// such a message is skipped; MNL_CB_OK lets the run go on to the next. Missing attributes leave
// the QueuedPacket defaults: mark 0, no uid.
int onQueueMessage(const nlmsghdr* message, void* data) {
    nlattr* attributes[NFQA_MAX + 1] = {};
    if (nfq_nlmsg_parse(message, attributes) < 0 || attributes[NFQA_PACKET_HDR] == nullptr) {
        return MNL_CB_OK;
    }
    const auto* header =
        static_cast<const nfqnl_msg_packet_hdr*>(mnl_attr_get_payload(attributes[NFQA_PACKET_HDR]));
    QueuedPacket packet;
    packet.id = ntohl(header->packet_id);
    if (attributes[NFQA_MARK] != nullptr) {
        packet.mark = ntohl(mnl_attr_get_u32(attributes[NFQA_MARK]));
    }
    if (attributes[NFQA_UID] != nullptr) {
        packet.uid = ntohl(mnl_attr_get_u32(attributes[NFQA_UID]));
    }
    if (attributes[NFQA_PAYLOAD] != nullptr) {
        packet.bytes = {
            static_cast<const std::uint8_t*>(mnl_attr_get_payload(attributes[NFQA_PAYLOAD])),
            mnl_attr_get_payload_len(attributes[NFQA_PAYLOAD])};
    }
    if (attributes[NFQA_CT] != nullptr) {
        packet.connection = connectionEntry(attributes[NFQA_CT]);
    }
    (*static_cast<QueueDelivery*>(data)->handler)(packet);
    return MNL_CB_OK;
}

}  // namespace

void PacketQueue::close() {
    socket_.close();
}

int PacketQueue::fd() const {
    return socket_.fd();
}

bool PacketQueue::open(std::uint16_t number, std::string& error) {
    return socket_.openNamingConnections(connections_, error, [this, number](std::string& failure) {
        return openSocket(number, failure);
    });
}

bool PacketQueue::openSocket(std::uint16_t number, std::string& error) {
    number_ = number;
    buffer_.resize(queueBufferSize);
    // A burst of new connections must not overflow the socket and stall the queue.
    if (!socket_.open(8 << 20, error)) {
        return false;
    }
    const int fd = socket_.fd();
    const int on = 1;
    setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &on, sizeof on);
    // This must come before configure: its wait for an answer counts on recv returning EAGAIN
    // instead of blocking.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return configure(number, error);
}

bool PacketQueue::configure(std::uint16_t number, std::string& error) {
    auto send = [this](nlmsghdr* message) {
        return mnl_socket_sendto(socket_.get(), message, message->nlmsg_len) >= 0;
    };
    nlmsghdr* message = nfq_nlmsg_put(buffer_.data(), NFQNL_MSG_CONFIG, number);
    nfq_nlmsg_cfg_put_cmd(message, AF_INET, NFQNL_CFG_CMD_BIND);
    if (!send(message)) {
        error =
            std::string("binding queue ") + std::to_string(number) + ": " + std::strerror(errno);
        return false;
    }
    message = nfq_nlmsg_put(buffer_.data(), NFQNL_MSG_CONFIG, number);
    nfq_nlmsg_cfg_put_params(message, NFQNL_COPY_PACKET, 0xFFFF);
    nfq_nlmsg_cfg_put_qmaxlen(message, maxLength);
    // No fail-open: a packet the queue cannot take is dropped, and TCP sends it again.
    const std::uint32_t flags =
        NFQA_CFG_F_GSO | NFQA_CFG_F_UID_GID | (connections_ ? NFQA_CFG_F_CONNTRACK : 0u);
    // The mask names the bits to change and the flags their values. Passing one value for both
    // turns these on and leaves the others as they were.
    mnl_attr_put_u32(message, NFQA_CFG_FLAGS, htonl(flags));
    mnl_attr_put_u32(message, NFQA_CFG_MASK, htonl(flags));
    if (!send(message)) {
        error = std::string("configuring queue: ") + std::strerror(errno);
        return false;
    }
    // The kernel answers a failed bind (another process holds the queue) with an error
    // message; read it now rather than miss it among packets.
    message = nfq_nlmsg_put(buffer_.data(), NFQNL_MSG_CONFIG, number);
    // With an ACK requested the kernel answers success too, so the loop below has something to
    // wait for. The parameters only repeat those already sent.
    message->nlmsg_flags |= NLM_F_ACK;
    nfq_nlmsg_cfg_put_params(message, NFQNL_COPY_PACKET, 0xFFFF);
    if (!send(message)) {
        error = std::string("configuring queue: ") + std::strerror(errno);
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const ssize_t n = recv(fd(), buffer_.data(), buffer_.size(), 0);
        if (n < 0 && errno == EAGAIN) {
            struct timespec pause {
                0, 1'000'000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        if (n < 0) {
            error = std::string("queue ") + std::to_string(number) + ": " + std::strerror(errno);
            return false;
        }
        // An ACK is an error message with code 0; for another code mnl_cb_run returns -1 and sets
        // errno, which the text below uses.
        const int result = mnl_cb_run(buffer_.data(), static_cast<std::size_t>(n), 0,
                                      socket_.port(), nullptr, nullptr);
        if (result < 0) {
            error = std::string("queue ") + std::to_string(number) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    error = "queue " + std::to_string(number) + ": no answer from the kernel";
    return false;
}

bool PacketQueue::receive(const std::function<void(const QueuedPacket&)>& handler) {
    QueueDelivery delivery{&handler};
    // A bounded turn, so that a queue that never empties leaves the others theirs.
    for (int turn = 0; turn < 64; ++turn) {
        const ssize_t n = recv(fd(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n < 0) {
            // EAGAIN means drained; after an interrupt or an overrun the socket still works. Other
            // errors make the caller see a failed socket.
            return errno == EAGAIN || errno == EINTR || errno == ENOBUFS;
        }
        mnl_cb_run(buffer_.data(), static_cast<std::size_t>(n), 0, socket_.port(), onQueueMessage,
                   &delivery);
    }
    return true;
}

void PacketQueue::accept(std::uint32_t id, std::optional<std::uint32_t> mark) {
    char buffer[verdictSize];
    nlmsghdr* message = nfq_nlmsg_put(buffer, NFQNL_MSG_VERDICT, number_);
    nfq_nlmsg_verdict_put(message, static_cast<int>(id), NF_ACCEPT);
    // No mark leaves the packet's own in place, which differs from passing 0.
    if (mark) {
        nfq_nlmsg_verdict_put_mark(message, *mark);
    }
    mnl_socket_sendto(socket_.get(), message, message->nlmsg_len);
}

}  // namespace kestrova
