#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/filter/FilterEngine.h"
#include "filter/Packet.h"

namespace kestrova {

// The verdicts of queued packets: each flow's first outbound packets are fed to the engine,
// held while it asks for more bytes, and let go with the flow's verdict in their mark (the
// firewall saves it to the connection and refuses blocked flows). Everything with a side
// effect comes in through the constructor, so tests drive it with plain packets.
class FilterDaemon {
public:
    using Clock = std::chrono::steady_clock;
    struct Ports {
        // Lets a queued packet go, with this mark when there is one.
        std::function<void(std::uint32_t id, std::optional<std::uint32_t> mark)> accept;
        std::function<Date()> now;
        // The desktop-entry id of the flow's process ("" when unknown).
        std::function<std::string(const FlowKey&, std::optional<uid_t>)> application;
        std::function<void(const FilterReport&)> report;
        std::function<void(const std::string&)> log;
    };

    // A flow's packets are held at most this long; then it passes, as at the byte cap.
    static constexpr auto holdLimit = std::chrono::seconds(1);
    // Decided flows are remembered this long for packets queued before the mark was saved.
    static constexpr auto decidedLimit = std::chrono::seconds(2);
    static constexpr std::size_t maxFlows = 8192;
    static constexpr std::size_t maxHeldPackets = 64;

    explicit FilterDaemon(Ports ports);

    bool applyRules(const FilterRules& rules);
    const FilterRules& rules() const { return engine_.rules(); }
    // Whether the rules block anything at this moment.
    bool blocking(Date now) const;

    void handle(std::uint32_t id, std::uint32_t mark, std::optional<uid_t> uid,
                std::span<const std::uint8_t> bytes, Clock::time_point at);
    // Lets held flows go once they have waited too long and forgets old decided flows.
    void expire(Clock::time_point at);
    // Lets every held packet go unmarked and forgets every flow.
    void stop();

    std::size_t flows() const { return flows_.size(); }
    std::size_t heldPackets() const;

private:
    struct Held {
        std::uint32_t id;
        std::uint32_t mark;
    };
    struct Flow {
        std::uint64_t identifier = 0;
        Clock::time_point started;
        std::optional<std::uint32_t> verdict;  // the verdict mark bits, once decided
        std::optional<std::uint32_t> firstSequence;
        std::vector<Held> held;
        std::optional<uid_t> uid;
    };

    struct Entry {
        Clock::time_point started;
        FlowKey key;
        std::uint64_t identifier;
    };

    void decide(const FlowKey& key, Flow& flow, const FilterVerdict& verdict);
    void release(Flow& flow, std::uint32_t verdict);
    Flow* lookup(const Entry& entry);
    // Lets the flow go (when undecided) and forgets it.
    void retire(const Entry& entry);
    void makeRoom();
    FilterFlow engineFlow(const FlowKey& key, const Flow& flow) const;

    Ports ports_;
    FilterEngine engine_;
    std::unordered_map<FlowKey, Flow, FlowKeyHash> flows_;
    // Flows in the order they came, oldest first, so expiry never walks the whole table.
    std::deque<Entry> order_;
    std::deque<Entry> held_;  // flows that were held for more bytes
    std::uint64_t nextIdentifier_ = 1;
};

}  // namespace kestrova
