#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/filter/FilterEngine.h"
#include "filter/Packet.h"

namespace kestrova {

// The verdicts of queued packets. Each new flow's outbound bytes are gathered by their place
// in the stream (retransmissions and bare segments add nothing). While hosts are blocked the
// engine decides from those bytes: segments that leave the host unread pass, since the
// receiver can do nothing with a request or a ClientHello short of its end, and the segment
// that completes it goes with the verdict in its mark (the firewall saves it to the
// connection and resets blocked flows). Time never lets an undecided flow through: one that
// stays undecided too long, or whose room is needed, is reset. While nothing is blocked,
// flows pass and their host is still read, so that rules arriving later also end the
// connections opened before them. Everything with a side effect comes in through the
// constructor, so tests drive it with plain packets.
class FilterDaemon {
public:
    using Clock = std::chrono::steady_clock;
    // A refused flow whose asking program is being looked up (off the packet thread).
    struct Identification {
        std::uint64_t flow = 0;  // hand back to identified()
        FlowKey key;
        std::optional<uid_t> uid;
    };
    struct Ports {
        // Lets a queued packet go, with this mark when there is one.
        std::function<void(std::uint32_t id, std::optional<std::uint32_t> mark)> accept;
        std::function<Date()> now;
        // Starts looking up who opened a refused flow; the answer comes through identified().
        std::function<void(const Identification&)> identify;
        std::function<void(const FilterReport&)> report;
        std::function<void(const std::string&)> log;
        // Gives a live connection a new verdict (the firewall acts on it from its next packet).
        std::function<void(const FlowKey&, std::uint32_t verdict)> markConnection;
        // The mark of the conntrack entry a key names now (none: unknown). Asked only where
        // the kernel does not name each packet's entry, for packets of decided flows.
        std::function<std::optional<std::uint32_t>(const FlowKey&)> connectionMark = {};
    };

    // An undecided flow held this long is reset.
    static constexpr auto undecidedLimit = std::chrono::seconds(30);
    // A refused flow waits at most this long for its program to be known.
    static constexpr auto identifyLimit = std::chrono::seconds(2);
    // Decided flows are remembered this long for packets queued before the mark was saved.
    static constexpr auto decidedLimit = std::chrono::seconds(2);
    // The most outbound bytes read from one flow: a ClientHello may declare up to 64 KiB.
    static constexpr std::size_t maxFlowBytes = 65536 + 5;
    static constexpr std::size_t maxFlows = 16384;
    static constexpr std::size_t maxHeldPackets = 32768;
    // Room for the bytes of undecided flows, as allocated; the engine keeps no copy. With
    // the tables full besides, the daemon stays within 32 MB.
    static constexpr std::size_t maxBufferedBytes = 12 << 20;
    // Bytes let go before the allocator is asked to give free memory back.
    static constexpr std::size_t trimAfter = 1 << 20;
    // Free room the allocator keeps for the next heads rather than give back.
    static constexpr std::size_t keptFree = 4 << 20;
    // Buffers of first flights let go and kept for the next flows, whose bytes then land in
    // memory just used rather than in the allocator's oldest free room, long out of cache.
    static constexpr std::size_t maxSpares = 64;
    static constexpr std::size_t maxSpareBytes = 4096;
    // Allowed flows whose host is kept, to judge them again when the rules change. When more
    // come, the oldest is refused (a live connection is reset) rather than forgotten.
    static constexpr std::size_t maxRemembered = 16384;
    // Room the kernel's queue needs: every held packet plus a burst on its way to us.
    static constexpr std::uint32_t queueLength = 2 * maxHeldPackets;

    explicit FilterDaemon(Ports ports);

    // New rules; live connections allowed earlier to a host they now block are refused.
    bool applyRules(const FilterRules& rules);
    const FilterRules& rules() const { return engine_.rules(); }
    // Whether the rules block anything at this moment.
    bool blocking(Date now) const;

    // `connection`: the packet's conntrack entry, when the kernel names it. A packet of
    // another entry than its flow's starts a new flow.
    void handle(std::uint32_t id, std::uint32_t mark, std::optional<uid_t> uid,
                std::span<const std::uint8_t> bytes, Clock::time_point at,
                const ConnectionEntry& connection = {});
    // A copy of a packet from the server of a flow allowed but not yet confirmed (the packet
    // itself went on): once it acknowledges every byte the flow was judged on, the flow is
    // allowed for good.
    // A copy from another conntrack entry than the flow's confirms nothing.
    void handleInbound(std::span<const std::uint8_t> bytes, Clock::time_point at,
                       const ConnectionEntry& connection = {});
    // The program behind a refused flow: reports it and lets its packets go.
    void identified(std::uint64_t flow, const std::string& app);
    // Resets flows undecided too long, reports refusals whose program stayed unknown, and
    // forgets old decided flows.
    void expire(Clock::time_point at);
    // Lets every held packet go unmarked and forgets every flow.
    void stop();

    std::size_t flows() const { return flows_.size(); }
    std::size_t heldPackets() const { return heldCount_; }
    std::size_t bufferedBytes() const { return bufferedCount_; }
    std::size_t remembered() const { return remembered_.size(); }


private:
    struct Held {
        std::uint32_t id;
        std::uint32_t mark;
    };
    struct Flow {
        std::uint64_t identifier = 0;
        std::optional<std::uint32_t> verdict;  // the verdict mark bits, once decided
        std::optional<FilterReport> awaiting;  // a refusal waiting for its program
        std::optional<std::uint32_t> firstSequence;
        std::vector<std::uint8_t> bytes;  // the outbound stream from its first byte
        std::size_t fed = 0;              // how much of it the engine has seen
        // Allowed on this many bytes, which the server has not acknowledged yet (0: none).
        std::size_t judged = 0;
        std::vector<Held> held;
        std::optional<uid_t> uid;
        std::optional<std::uint32_t> connection;  // its conntrack entry's id
    };
    struct Entry {
        Clock::time_point started;
        FlowKey key;
        std::uint64_t identifier;
    };
    struct Remembered {
        std::uint64_t identifier;
        std::vector<std::string> hosts;  // empty for a datagram flow
    };

    Flow& open(const FlowKey& key, std::optional<uid_t> uid,
               std::optional<std::uint32_t> connection);
    bool sameConnection(const Flow& flow, const Packet& packet,
                        const ConnectionEntry& connection) const;
    // Forgets the flow of a connection whose conntrack entry another one has replaced.
    void supersede(const FlowKey& key);
    // The position of the packet's first byte in the flow's stream.
    static std::int64_t offsetOf(const Flow& flow, const Packet& packet);
    void confirm(const FlowKey& key, Flow& flow, const Packet& packet, std::uint32_t id,
                 std::uint32_t mark);
    void passDecided(Flow& flow, std::uint32_t id, std::uint32_t mark);
    enum class Gathered { added, nothingNew, gap, conflict };
    // Adds the packet's bytes that are new to the flow's stream.
    Gathered gather(Flow& flow, const Packet& packet);
    void read(const FlowKey& key, Flow& flow);
    // `hosts`: what the flow's bytes name, when already read.
    void decide(const FlowKey& key, Flow& flow, const FilterVerdict& verdict,
                std::optional<std::vector<std::string>> hosts = std::nullopt);
    void finishReport(std::size_t awaitingIndex, const std::string& app);
    void reset(const FlowKey& key, Flow& flow);
    void release(Flow& flow, std::uint32_t verdict);
    void hold(Flow& flow, std::uint32_t id, std::uint32_t mark);
    void unhold(Flow& flow);
    void unholdAll();
    void dropBytes(Flow& flow);
    void remember(const FlowKey& key, const Flow& flow, std::vector<std::string> hosts);
    void refuseRemembered();
    Flow* lookup(const Entry& entry);
    void retire(const Entry& entry);
    void makeRoom();
    void keepWithinBudget();
    FilterFlow engineFlow(const FlowKey& key, const Flow& flow) const;

    Ports ports_;
    FilterEngine engine_;
    std::unordered_map<FlowKey, Flow, FlowKeyHash> flows_;
    // Flows in the order they came, oldest first, so expiry never walks the whole table.
    std::deque<Entry> order_;
    std::deque<Entry> undecided_;  // stream flows, oldest first, until decided
    std::deque<Entry> confirming_;  // allowed stream flows until their bytes are acknowledged
    std::deque<Entry> awaiting_;   // refusals waiting for their program
    std::unordered_map<FlowKey, Remembered, FlowKeyHash> remembered_;
    std::deque<Entry> rememberedOrder_;
    std::size_t heldCount_ = 0;
    std::vector<std::vector<std::uint8_t>> spareBytes_;
    std::size_t bufferedCount_ = 0;  // room the flows' bytes take, as allocated
    std::size_t freedSinceTrim_ = 0;
    std::uint64_t nextIdentifier_ = 1;
    Clock::time_point now_{};  // of the packet or tick at hand
};

}  // namespace kestrova
