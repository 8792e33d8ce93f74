#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

// The packet-mark bits that carry a flow's verdict; every other bit belongs to someone else.
namespace VerdictMark {
constexpr std::uint32_t mask = 0x0E000000;
constexpr std::uint32_t allowed = 0x04000000;
constexpr std::uint32_t blocked = 0x08000000;
// The one bit a confirmation clears, written by addresses and ports alone: cleared on a
// connection that reused the ports meanwhile (its mark starts empty), it leaves that one
// unjudged rather than allowed.
constexpr std::uint32_t unacknowledged = 0x02000000;
// Allowed on bytes the server has not acknowledged yet: its packets still go to the queue,
// the server's too, until it does.
constexpr std::uint32_t confirming = allowed | unacknowledged;
// `mark` with the verdict bits replaced.
constexpr std::uint32_t apply(std::uint32_t mark, std::uint32_t verdict) {
    return (mark & ~mask) | verdict;
}
}  // namespace VerdictMark

enum class FirewallBackend { nftables, iptables };

// The rule texts, free of side effects. For flows without a verdict, outbound TCP segments
// with payload (any port; what this machine's clients send, never a local server's answers)
// go to the queue, and UDP 443 datagrams to a queue of their own, so that a flood of them
// never crowds a TCP verdict out; both pass while no daemon is bound (a stopped or crashed
// daemon must not cut the machine off the web). A verdict in the packet mark is saved to the
// connection, and blocked flows are refused: TCP with a reset so clients fail at once, UDP
// dropped. A flow allowed but not yet confirmed keeps its outbound segments going to the
// queue, and copies of the server's answers to a log group. No packet or byte count lets a flow skip the queue: the
// kernel's counters include segments without payload (keep-alive probes), so any such limit
// could be used up without sending a byte; the daemon gives every flow it sees a verdict
// instead.
namespace FirewallRules {

constexpr std::string_view chain = "KESTROVA-FILTER";
constexpr std::string_view dataChain = "KESTROVA-FILTER-DATA";
constexpr std::string_view inChain = "KESTROVA-FILTER-IN";
constexpr std::string_view table = "kestrova_filter";

// The queue UDP 443 datagrams wait in: the one after the stream queue.
constexpr int datagramQueue(int queue) {
    return (queue + 1) & 0xFFFF;
}
// The log group that gets copies of the server's packets of flows to be confirmed: the
// stream queue's number (log groups and queues are numbered apart).
constexpr int acknowledgementGroup(int queue) {
    return queue & 0xFFFF;
}

// An iptables-restore --noflush script for one family (4 or 6).
std::string iptables(int family, int queue);
// The iptables-restore --noflush script that removes every trace of our chains found in an
// iptables-save listing; empty when there is none.
std::string iptablesRemoval(std::string_view saved);
// An nft -f script (inet family: both at once).
std::string nftables(int queue);
// A table that only loads when the kernel has nftables' queue expression.
std::string nftablesProbe(int queue);

}  // namespace FirewallRules

// Installs and removes the daemon's rules. Every failure is reported through `error`.
class Firewall {
public:
    explicit Firewall(int queue) : queue_(queue) {}

    // nftables when its queue expression loads, iptables otherwise.
    FirewallBackend detect() const;
    // Removes leftovers (of a crash) of both kinds, then installs with `backend`.
    bool install(FirewallBackend backend, std::string& error);
    // Removes whatever of ours is installed, of both kinds.
    void remove();

    // The scripts install() would load.
    std::string describe(FirewallBackend backend) const;

private:
    bool installIptables(std::string& error);
    bool installNftables(std::string& error);

    int queue_;
};

}  // namespace kestrova
