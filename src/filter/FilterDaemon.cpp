#include "filter/FilterDaemon.h"

#include "filter/Firewall.h"

namespace kestrova {

FilterDaemon::FilterDaemon(Ports ports) : ports_(std::move(ports)) {}

bool FilterDaemon::applyRules(const FilterRules& rules) {
    if (!engine_.applyRules(rules)) {
        return false;
    }
    ports_.log(FilterEngine::rulesLine(rules));
    // Verdicts of the old rules no longer hold: a decided flow is judged again if another
    // of its packets comes.
    std::erase_if(flows_, [](const auto& entry) { return entry.second.verdict.has_value(); });
    return true;
}

bool FilterDaemon::blocking(Date now) const {
    return now < rules().until && !rules().hosts.empty();
}

FilterFlow FilterDaemon::engineFlow(const FlowKey& key, const Flow& flow) const {
    // Packets carry addresses only: the host name comes from the flow's first bytes.
    return {flow.identifier, FlowRules::Endpoint(std::nullopt, key.destinationPort, key.isUDP()),
            ""};
}

void FilterDaemon::handle(std::uint32_t id, std::uint32_t mark, std::optional<uid_t> uid,
                          std::span<const std::uint8_t> bytes, Clock::time_point at) {
    const auto packet = parsePacket(bytes);
    if (!packet) {
        ports_.accept(id, std::nullopt);
        return;
    }
    auto found = flows_.find(packet->key);
    if (found == flows_.end()) {
        if (!packet->key.isUDP() && packet->payload.empty()) {
            ports_.accept(id, std::nullopt);  // nothing to read yet
            return;
        }
        makeRoom();
        Flow flow;
        flow.identifier = nextIdentifier_++;
        flow.started = at;
        flow.uid = uid;
        found = flows_.emplace(packet->key, std::move(flow)).first;
        Flow& created = found->second;
        order_.push_back({at, packet->key, created.identifier});
        const FilterVerdict verdict =
            engine_.handleNewFlow(engineFlow(packet->key, created), ports_.now());
        if (verdict.kind != FilterVerdict::Kind::peek || packet->key.isUDP()) {
            created.held.push_back({id, mark});
            decide(packet->key, created, verdict);
            return;
        }
        held_.push_back({at, packet->key, created.identifier});
    }
    Flow& flow = found->second;
    if (flow.verdict) {
        if (*flow.verdict == VerdictMark::blocked && !blocking(ports_.now())) {
            flow.verdict = VerdictMark::allowed;  // the rules' moment has passed
        }
        ports_.accept(id, VerdictMark::apply(mark, *flow.verdict));
        return;
    }
    flow.held.push_back({id, mark});
    if (packet->payload.empty()) {
        if (packet->finOrReset) {
            decide(packet->key, flow, FilterVerdict{});
        }
        return;
    }
    // Data on a SYN (TCP Fast Open) starts one past its sequence number.
    const std::uint32_t sequence = packet->syn ? packet->sequence + 1 : packet->sequence;
    if (!flow.firstSequence) {
        flow.firstSequence = sequence;
    }
    const auto offset = static_cast<std::int32_t>(sequence - *flow.firstSequence);
    if (offset < 0 || flow.held.size() > maxHeldPackets) {
        decide(packet->key, flow, FilterVerdict{});  // out of the stream's start: let it be
        return;
    }
    const FilterVerdict verdict = engine_.handleOutboundData(engineFlow(packet->key, flow),
                                                             static_cast<std::uint64_t>(offset),
                                                             packet->payload, ports_.now());
    if (verdict.kind != FilterVerdict::Kind::peek) {
        decide(packet->key, flow, verdict);
    }
}

void FilterDaemon::decide(const FlowKey& key, Flow& flow, const FilterVerdict& verdict) {
    engine_.forget(flow.identifier);
    const bool blocked = verdict.kind == FilterVerdict::Kind::drop;
    if (verdict.report) {
        FilterReport report = *verdict.report;
        report.app = ports_.application(key, flow.uid);
        ports_.log(FilterEngine::droppedLine(report));
        ports_.report(report);
    }
    release(flow, blocked ? VerdictMark::blocked : VerdictMark::allowed);
}

void FilterDaemon::release(Flow& flow, std::uint32_t verdict) {
    flow.verdict = verdict;
    for (const auto& held : flow.held) {
        ports_.accept(held.id, VerdictMark::apply(held.mark, verdict));
    }
    flow.held.clear();
}

FilterDaemon::Flow* FilterDaemon::lookup(const Entry& entry) {
    const auto found = flows_.find(entry.key);
    if (found == flows_.end() || found->second.identifier != entry.identifier) {
        return nullptr;
    }
    return &found->second;
}

void FilterDaemon::retire(const Entry& entry) {
    if (Flow* flow = lookup(entry)) {
        if (!flow->verdict) {
            decide(entry.key, *flow, FilterVerdict{});
        }
        flows_.erase(entry.key);
    }
}

void FilterDaemon::expire(Clock::time_point at) {
    while (!held_.empty() && at - held_.front().started >= holdLimit) {
        if (Flow* flow = lookup(held_.front()); flow && !flow->verdict) {
            decide(held_.front().key, *flow, FilterVerdict{});
        }
        held_.pop_front();
    }
    while (!order_.empty() && at - order_.front().started >= decidedLimit) {
        retire(order_.front());
        order_.pop_front();
    }
}

// The oldest flows give way; an undecided one passes.
void FilterDaemon::makeRoom() {
    while (flows_.size() >= maxFlows && !order_.empty()) {
        retire(order_.front());
        order_.pop_front();
    }
}

void FilterDaemon::stop() {
    for (auto& [key, flow] : flows_) {
        for (const auto& held : flow.held) {
            ports_.accept(held.id, std::nullopt);
        }
    }
    flows_.clear();
    order_.clear();
    held_.clear();
    engine_.stop();
}

std::size_t FilterDaemon::heldPackets() const {
    std::size_t count = 0;
    for (const auto& [key, flow] : flows_) {
        count += flow.held.size();
    }
    return count;
}

}  // namespace kestrova
