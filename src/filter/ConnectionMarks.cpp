#include "filter/ConnectionMarks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "filter/Firewall.h"

namespace kestrova {

ConnectionMarks::~ConnectionMarks() {
    if (socket_ != nullptr) {
        mnl_socket_close(socket_);
    }
    if (query_ != nullptr) {
        mnl_socket_close(query_);
    }
}

bool ConnectionMarks::open(std::string& error) {
    socket_ = mnl_socket_open(NETLINK_NETFILTER);
    if (socket_ == nullptr || mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        error = std::string("conntrack socket: ") + std::strerror(errno);
        return false;
    }
    port_ = mnl_socket_get_portid(socket_);
    // Only refusals are answered (a connection gone meanwhile), and nothing waits for them.
    const int fd = mnl_socket_get_fd(socket_);
    const int on = 1;
    setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &on, sizeof on);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A first request loads the kernel's conntrack link, which the queue and the log group
    // need to say which conntrack entry each packet belongs to.
    alignas(nlmsghdr) char buffer[64];
    nlmsghdr* message = mnl_nlmsg_put_header(buffer);
    message->nlmsg_type = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_GET_STATS;
    message->nlmsg_flags = NLM_F_REQUEST;
    auto* header = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(nfgenmsg)));
    header->nfgen_family = AF_UNSPEC;
    header->version = NFNETLINK_V0;
    mnl_socket_sendto(socket_, message, message->nlmsg_len);
    // Questions go on a socket of their own, so their answers never mix with the refusals
    // the other one gathers; the kernel answers at once, or not within a tenth of a second.
    query_ = mnl_socket_open(NETLINK_NETFILTER);
    if (query_ != nullptr && mnl_socket_bind(query_, 0, MNL_SOCKET_AUTOPID) == 0) {
        const timeval limit{0, 100'000};
        setsockopt(mnl_socket_get_fd(query_), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    } else if (query_ != nullptr) {
        mnl_socket_close(query_);
        query_ = nullptr;
    }
    return true;
}

namespace {

nlmsghdr* putRequest(char* buffer, std::uint16_t type, const FlowKey& key, std::uint32_t sequence) {
    nlmsghdr* message = mnl_nlmsg_put_header(buffer);
    message->nlmsg_type = static_cast<std::uint16_t>((NFNL_SUBSYS_CTNETLINK << 8) | type);
    message->nlmsg_flags = NLM_F_REQUEST;
    message->nlmsg_seq = sequence;
    auto* header = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(nfgenmsg)));
    header->nfgen_family = key.family == 4 ? AF_INET : AF_INET6;
    header->version = NFNETLINK_V0;
    header->res_id = 0;
    nlattr* tuple = mnl_attr_nest_start(message, CTA_TUPLE_ORIG);
    nlattr* addresses = mnl_attr_nest_start(message, CTA_TUPLE_IP);
    if (key.family == 4) {
        mnl_attr_put(message, CTA_IP_V4_SRC, 4, key.source.data());
        mnl_attr_put(message, CTA_IP_V4_DST, 4, key.destination.data());
    } else {
        mnl_attr_put(message, CTA_IP_V6_SRC, 16, key.source.data());
        mnl_attr_put(message, CTA_IP_V6_DST, 16, key.destination.data());
    }
    mnl_attr_nest_end(message, addresses);
    nlattr* ports = mnl_attr_nest_start(message, CTA_TUPLE_PROTO);
    mnl_attr_put_u8(message, CTA_PROTO_NUM, key.protocol);
    mnl_attr_put_u16(message, CTA_PROTO_SRC_PORT, htons(key.sourcePort));
    mnl_attr_put_u16(message, CTA_PROTO_DST_PORT, htons(key.destinationPort));
    mnl_attr_nest_end(message, ports);
    mnl_attr_nest_end(message, tuple);
    return message;
}

int onEntryAttribute(const nlattr* attribute, void* data) {
    if (mnl_attr_get_type(attribute) == CTA_MARK &&
        mnl_attr_validate(attribute, MNL_TYPE_U32) >= 0) {
        *static_cast<std::optional<std::uint32_t>*>(data) = ntohl(mnl_attr_get_u32(attribute));
    }
    return MNL_CB_OK;
}

int onEntry(const nlmsghdr* message, void* data) {
    auto& mark = *static_cast<std::optional<std::uint32_t>*>(data);
    mark = 0;  // an entry without a mark attribute has none
    mnl_attr_parse(message, sizeof(nfgenmsg), onEntryAttribute, data);
    return MNL_CB_OK;
}

}  // namespace

std::optional<std::uint32_t> ConnectionMarks::markOf(const FlowKey& key) {
    if (query_ == nullptr) {
        return std::nullopt;
    }
    if (pendingFor(key)) {
        flush();  // the mark asked for is the one last written
    }
    alignas(nlmsghdr) char buffer[8192];
    // An answer left from an earlier question (one read past its time) is let go first, so
    // each question reads its own answer, never the one before.
    while (answerOwed_ &&
           ::recv(mnl_socket_get_fd(query_), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    answerOwed_ = false;
    const std::uint32_t sequence = ++sequence_;
    nlmsghdr* message = putRequest(buffer, IPCTNL_MSG_CT_GET, key, sequence);
    if (mnl_socket_sendto(query_, message, message->nlmsg_len) < 0) {
        return std::nullopt;
    }
    answerOwed_ = true;
    // Another question's answer carries another sequence number: read on past it.
    constexpr int maxReads = 4;
    for (int read = 0; read < maxReads; ++read) {
        std::optional<std::uint32_t> mark;
        const ssize_t n = mnl_socket_recvfrom(query_, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        if (mnl_cb_run(buffer, static_cast<std::size_t>(n), sequence,
                       mnl_socket_get_portid(query_), onEntry, &mark) >= 0) {
            answerOwed_ = false;
            return mark;
        }
        if (errno != ESRCH) {
            answerOwed_ = false;  // the kernel's refusal was this question's answer
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool ConnectionMarks::pendingFor(const FlowKey& key) const {
    const FlowKey other = key.reversed();
    return std::any_of(pendingKeys_.begin(), pendingKeys_.end(),
                       [&](const FlowKey& pending) { return pending == key || pending == other; });
}

void ConnectionMarks::add(const FlowKey& key, std::uint32_t verdict) {
    alignas(nlmsghdr) char buffer[512];
    // No NLM_F_CREATE: only an existing connection is changed. The kernel changes it
    // before the send returns; no acknowledgement is asked for, to spare the packet thread
    // a read per verdict.
    nlmsghdr* message = putRequest(buffer, IPCTNL_MSG_CT_NEW, key, ++sequence_);
    // Only the verdict bits change: the kernel keeps the bits outside the mask. An update
    // cannot name the conntrack entry it was meant for (the kernel reads no id on it), so a
    // confirmation clears one bit: on a newer connection with the same ports it changes
    // nothing that lets a packet pass.
    const bool confirmation = verdict == VerdictMark::allowed;
    mnl_attr_put_u32(message, CTA_MARK, htonl(confirmation ? 0 : verdict));
    mnl_attr_put_u32(message, CTA_MARK_MASK,
                     htonl(confirmation ? VerdictMark::unacknowledged : VerdictMark::mask));

    if (pending_.size() + NLMSG_ALIGN(message->nlmsg_len) > maxPending) {
        flush();
    }
    pending_.insert(pending_.end(), buffer, buffer + NLMSG_ALIGN(message->nlmsg_len));
    pendingKeys_.push_back(key);
}

// The kernel takes the messages of one send one after the other.
void ConnectionMarks::flush() {
    if (!pending_.empty() && socket_ != nullptr) {
        mnl_socket_sendto(socket_, pending_.data(), pending_.size());
    }
    pending_.clear();
    pendingKeys_.clear();
}

void ConnectionMarks::discardAnswers() {
    if (socket_ == nullptr) {
        return;
    }
    char buffer[4096];
    while (recv(mnl_socket_get_fd(socket_), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace kestrova
