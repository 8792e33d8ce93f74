#include "filter/FilterDaemon.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "filter/Firewall.h"

namespace kestrova {

namespace {

struct Reading {
    enum class State { found, needMore, notFound };
    State state = State::notFound;
    std::vector<std::string> hosts;
};

// The hosts a parser's answer names. The one place that reads the parser's answers.
Reading hostsOf(const FlowRules::Parse& parse) {
    if (const auto* found = std::get_if<FlowRules::Found>(&parse)) {
        std::vector<std::string> hosts{found->host};
        hosts.insert(hosts.end(), found->others.begin(), found->others.end());
        return {Reading::State::found, std::move(hosts)};
    }
    if (std::holds_alternative<FlowRules::NeedMore>(parse)) {
        return {Reading::State::needMore, {}};
    }
    return {};
}

Reading readHosts(std::span<const std::uint8_t> bytes) {
    return hostsOf(FlowRules::head(bytes));
}

// Whether a segment at `offset` (from the stream's first byte seen) says the same as the
// bytes already gathered wherever the two overlap.
bool agrees(const std::vector<std::uint8_t>& bytes, std::int64_t offset,
            std::span<const std::uint8_t> payload) {
    const std::int64_t from = std::max<std::int64_t>(offset, 0);
    const std::int64_t to =
        std::min<std::int64_t>(offset + static_cast<std::int64_t>(payload.size()),
                               static_cast<std::int64_t>(bytes.size()));
    return from >= to ||
           std::equal(bytes.begin() + from, bytes.begin() + to, payload.begin() + (from - offset));
}

}  // namespace

FilterDaemon::FilterDaemon(Ports ports) : ports_(std::move(ports)) {}

bool FilterDaemon::applyRules(const FilterRules& rules) {
    const bool wasBlocking = blocking(ports_.now());
    if (!engine_.applyRules(rules)) {
        return false;
    }
    ports_.log(FilterEngine::rulesLine(rules));
    freedSinceTrim_ = trimAfter;  // the old rules' room goes back at the next tick
    if (blocking(ports_.now())) {
        refuseRemembered();
    } else if (wasBlocking) {
        unholdAll();
    }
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
                          std::span<const std::uint8_t> bytes, Clock::time_point at,
                          const ConnectionEntry& connection) {
    now_ = at;
    const auto packet = parsePacket(bytes);
    if (!packet) {
        ports_.accept(id, std::nullopt);
        return;
    }
    const FlowKey& key = packet->key;
    auto found = flows_.find(key);
    if (found != flows_.end() && !sameConnection(found->second, *packet, connection)) {
        // A new connection on the ports of an earlier one: judged anew.
        supersede(key);
        found = flows_.end();
    }
    if (found == flows_.end()) {
        if (!key.isUDP() && packet->payload.empty()) {
            ports_.accept(id, std::nullopt);  // nothing to read yet
            return;
        }
        Flow& flow = open(key, uid, connection.id);
        if (!key.isUDP() && (connection.mark & VerdictMark::mask) == VerdictMark::confirming) {
            // Allowed on bytes the server never acknowledged, then forgotten: what comes now
            // may say something else, and its start is gone. Never let through unjudged.
            hold(flow, id, mark);
            reset(key, flow);
            return;
        }
        if (key.isUDP()) {
            hold(flow, id, mark);
            decide(key, flow, engine_.handleNewFlow(engineFlow(key, flow), ports_.now()));
            return;
        }
        undecided_.push_back({at, key, flow.identifier});
        found = flows_.find(key);
    }
    Flow& flow = found->second;
    if (flow.judged > 0 && offsetOf(flow, *packet) < 0) {
        // The verdict was given on bytes from the stream's middle (its start never reached
        // us): judged again from its true start.
        flow.verdict.reset();
        flow.judged = 0;
        engine_.forget(flow.identifier);
        flow.fed = 0;
        undecided_.push_back({at, key, flow.identifier});
    } else if (flow.judged > 0) {
        confirm(key, flow, *packet, id, mark);
        return;
    }
    if (flow.verdict) {
        passDecided(flow, id, mark);
        return;
    }
    if (packet->urgent) {
        // The receiver takes the urgent byte out of the stream, so the bytes read here are
        // not the ones the server gets; browsers never send it.
        hold(flow, id, mark);
        reset(key, flow);
        return;
    }
    const Gathered gathered = gather(flow, *packet);
    if (gathered == Gathered::conflict) {
        // Bytes already read came again unlike before: the first ones never reached the
        // server (a low hop limit), and these are what it gets.
        hold(flow, id, mark);
        reset(key, flow);
        return;
    }
    if (gathered == Gathered::gap) {
        hold(flow, id, mark);  // goes with the verdict, once the missing bytes have come
        keepWithinBudget();
        return;
    }
    // Held, so that the verdict lets it go before the daemon writes down what it keeps of
    // the flow: a new connection waits for nothing but its verdict.
    hold(flow, id, mark);
    read(key, flow);
    keepWithinBudget();  // may reset this very flow, when it is the oldest
    if (!flow.verdict) {
        // Bytes that leave the host unread pass: the receiver cannot act on a request or a
        // ClientHello without its last byte, and the packet bringing that byte waits for
        // the verdict. Holding them all would stall the sender, which sends no more than
        // its window before an acknowledgement.
        flow.held.pop_back();
        --heldCount_;
        ports_.accept(id, std::nullopt);
    }
}

// An allowed flow until the server has acknowledged the bytes it was judged on: a first
// flight may die before the server (a low hop limit) and come again saying something else.
void FilterDaemon::confirm(const FlowKey& key, Flow& flow, const Packet& packet, std::uint32_t id,
                           std::uint32_t mark) {
    const std::int64_t offset = offsetOf(flow, packet);
    if (packet.urgent || !agrees(flow.bytes, offset, packet.payload)) {
        hold(flow, id, mark);
        reset(key, flow);
        return;
    }
    ports_.accept(id, std::nullopt);  // the connection stays to be confirmed
}

void FilterDaemon::handleInbound(std::span<const std::uint8_t> bytes, Clock::time_point at,
                                 const ConnectionEntry& connection) {
    now_ = at;
    const auto packet = parsePacket(bytes);
    if (!packet || !packet->acknowledges) {
        return;
    }
    const auto found = flows_.find(packet->key.reversed());
    if (found == flows_.end() || found->second.judged == 0 || !found->second.firstSequence ||
        found->second.verdict != VerdictMark::allowed ||
        (connection.id && found->second.connection && *connection.id != *found->second.connection)) {
        return;
    }
    Flow& flow = found->second;
    const auto acknowledged =
        static_cast<std::int32_t>(packet->acknowledgement - *flow.firstSequence);
    if (acknowledged < static_cast<std::int32_t>(flow.judged)) {
        return;
    }
    dropBytes(flow);
    ports_.markConnection(found->first, VerdictMark::allowed);
}

std::int64_t FilterDaemon::offsetOf(const Flow& flow, const Packet& packet) {
    // Data on a SYN (TCP Fast Open) starts one past its sequence number.
    const std::uint32_t sequence = packet.syn ? packet.sequence + 1 : packet.sequence;
    return flow.firstSequence ? static_cast<std::int32_t>(sequence - *flow.firstSequence) : 0;
}

// Whether a segment belongs to the connection already seen under its key. The kernel's
// conntrack id says so; without it, a new connection's numbers start anywhere, mostly far
// from the few bytes a flow is read for.
bool FilterDaemon::sameConnection(const Flow& flow, const Packet& packet,
                                  const ConnectionEntry& connection) const {
    if (connection.id && flow.connection) {
        return *connection.id == *flow.connection;
    }
    if (!packet.key.isUDP() && flow.verdict && !flow.awaiting && ports_.connectionMark) {
        // A decided flow's verdict went with its packets into its conntrack entry; a new
        // entry on the same ports (its SYN cleared the mark) has none yet.
        if (const auto mark = ports_.connectionMark(packet.key)) {
            return (*mark & VerdictMark::mask) != 0;
        }
    }
    if (packet.key.isUDP() || !flow.verdict || !flow.firstSequence) {
        return true;
    }
    if (packet.syn) {
        return false;
    }
    const auto offset = static_cast<std::int32_t>(packet.sequence - *flow.firstSequence);
    return offset >= -static_cast<std::int32_t>(maxFlowBytes) &&
           offset <= 2 * static_cast<std::int32_t>(maxFlowBytes);
}

FilterDaemon::Flow& FilterDaemon::open(const FlowKey& key, std::optional<uid_t> uid,
                                       std::optional<std::uint32_t> connection) {
    makeRoom();
    Flow flow;
    flow.identifier = nextIdentifier_++;
    flow.uid = uid;
    flow.connection = connection;
    return flows_.emplace(key, std::move(flow)).first->second;
}

void FilterDaemon::passDecided(Flow& flow, std::uint32_t id, std::uint32_t mark) {
    if (flow.awaiting) {
        hold(flow, id, mark);  // goes with the others once the refusal is reported
        return;
    }
    if (*flow.verdict == VerdictMark::blocked && !blocking(ports_.now())) {
        flow.verdict = VerdictMark::allowed;  // the rules' moment has passed
    }
    ports_.accept(
        id, VerdictMark::apply(mark, flow.judged > 0 ? VerdictMark::confirming : *flow.verdict));
}

FilterDaemon::Gathered FilterDaemon::gather(Flow& flow, const Packet& packet) {
    const auto payload = packet.payload;
    if (payload.empty()) {
        return Gathered::nothingNew;
    }
    // Data on a SYN (TCP Fast Open) starts one past its sequence number.
    const std::uint32_t sequence = packet.syn ? packet.sequence + 1 : packet.sequence;
    if (!flow.firstSequence) {
        flow.firstSequence = sequence;
    }
    std::vector<std::uint8_t>& bytes = flow.bytes;
    const std::size_t before = bytes.size();
    const std::size_t held = bytes.capacity();
    const auto offset = static_cast<std::int32_t>(sequence - *flow.firstSequence);
    if (!agrees(bytes, offset, payload)) {
        return Gathered::conflict;
    }
    if (offset < 0) {
        // Bytes from before the first we saw (that segment never reached us): the stream
        // starts here, and the engine reads it again from its start.
        const auto ahead = static_cast<std::size_t>(-static_cast<std::int64_t>(offset));
        std::vector<std::uint8_t> stream(payload.begin(), payload.end());
        if (ahead <= payload.size() && payload.size() - ahead < bytes.size()) {
            stream.insert(stream.end(),
                          bytes.begin() + static_cast<std::ptrdiff_t>(payload.size() - ahead),
                          bytes.end());
        }
        bytes = std::move(stream);
        flow.firstSequence = sequence;
        engine_.forget(flow.identifier);
        flow.fed = 0;
    } else if (static_cast<std::size_t>(offset) > bytes.size()) {
        return Gathered::gap;
    } else if (const std::size_t skip = bytes.size() - static_cast<std::size_t>(offset);
               skip < payload.size()) {
        if (held == 0 && !spareBytes_.empty()) {
            bytes = std::move(spareBytes_.back());
            spareBytes_.pop_back();
        }
        bytes.insert(bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(skip),
                     payload.end());
    }
    if (bytes.size() > maxFlowBytes) {
        bytes.resize(maxFlowBytes);
    }
    bufferedCount_ = bufferedCount_ - held + bytes.capacity();
    return bytes.size() != before ? Gathered::added : Gathered::nothingNew;
}

// While hosts are blocked the engine decides; otherwise the flow passes and only its host
// is read, to judge it again should rules come.
void FilterDaemon::read(const FlowKey& key, Flow& flow) {
    if (!blocking(ports_.now())) {
        flow.fed = 0;
        const auto parse = engine_.readHead(flow.identifier, flow.bytes);
        if (parse || flow.bytes.size() >= maxFlowBytes) {
            decide(key, flow, FilterVerdict::allow(),
                   parse ? hostsOf(*parse).hosts : std::vector<std::string>{});
        }
        return;
    }
    if (flow.fed < flow.bytes.size()) {
        // The engine reads the bytes where they lie: the budget counts the only copy.
        const FilterVerdict verdict =
            engine_.handleHead(engineFlow(key, flow), flow.bytes, ports_.now());
        flow.fed = flow.bytes.size();
        if (verdict.kind != FilterVerdict::Kind::peek) {
            decide(key, flow, verdict);
            return;
        }
    }
    if (flow.bytes.size() >= maxFlowBytes) {
        reset(key, flow);  // more than any first message holds, and still no answer
    }
}

void FilterDaemon::decide(const FlowKey& key, Flow& flow, const FilterVerdict& verdict,
                          std::optional<std::vector<std::string>> hosts) {
    const bool allowed = verdict.kind == FilterVerdict::Kind::allow;
    // An allowed stream's bytes are kept until the server acknowledges them; the firewall
    // queues the flow till then.
    const bool confirming = allowed && !key.isUDP() && !flow.bytes.empty();
    flow.verdict = allowed ? VerdictMark::allowed : VerdictMark::blocked;
    if (confirming) {
        flow.judged = flow.bytes.size();
        release(flow, VerdictMark::confirming);
    } else if (!verdict.report) {
        release(flow, *flow.verdict);
    }
    // What is kept of the flow is written down once its packets have gone.
    engine_.forget(flow.identifier);
    if (allowed && key.isUDP()) {
        remember(key, flow, {});
    } else if (allowed) {
        remember(key, flow, hosts ? std::move(*hosts) : readHosts(flow.bytes).hosts);
    }
    order_.push_back({now_, key, flow.identifier});
    if (confirming) {
        confirming_.push_back({now_, key, flow.identifier});
        return;
    }
    dropBytes(flow);
    if (verdict.report) {
        // Its packets wait for the program's name, so the socket is still there to be found.
        flow.awaiting = *verdict.report;
        awaiting_.push_back({now_, key, flow.identifier});
        if (ports_.identify) {
            ports_.identify({flow.identifier, key, flow.uid});
            return;
        }
        finishReport(awaiting_.size() - 1, "");
    }
}

void FilterDaemon::identified(std::uint64_t flow, const std::string& app) {
    for (std::size_t i = 0; i < awaiting_.size(); ++i) {
        if (awaiting_[i].identifier == flow) {
            finishReport(i, app);
            return;
        }
    }
}

void FilterDaemon::finishReport(std::size_t index, const std::string& app) {
    const Entry entry = awaiting_[index];
    awaiting_.erase(awaiting_.begin() + static_cast<std::ptrdiff_t>(index));
    Flow* flow = lookup(entry);
    if (flow == nullptr || !flow->awaiting) {
        return;
    }
    FilterReport report = std::move(*flow->awaiting);
    flow->awaiting.reset();
    report.app = app;
    ports_.log(FilterEngine::droppedLine(report));
    ports_.report(report);
    release(*flow, *flow->verdict);
}

void FilterDaemon::reset(const FlowKey& key, Flow& flow) {
    engine_.forget(flow.identifier);
    dropBytes(flow);
    flow.verdict = VerdictMark::blocked;
    order_.push_back({now_, key, flow.identifier});
    if (flow.held.empty()) {
        ports_.markConnection(key, VerdictMark::blocked);  // refused at its next packet
    }
    release(flow, VerdictMark::blocked);
}

void FilterDaemon::hold(Flow& flow, std::uint32_t id, std::uint32_t mark) {
    flow.held.push_back({id, mark});
    ++heldCount_;
}

void FilterDaemon::release(Flow& flow, std::uint32_t verdict) {
    for (const auto& held : flow.held) {
        ports_.accept(held.id, VerdictMark::apply(held.mark, verdict));
    }
    heldCount_ -= flow.held.size();
    flow.held.clear();
}

void FilterDaemon::unhold(Flow& flow) {
    for (const auto& held : flow.held) {
        ports_.accept(held.id, std::nullopt);
    }
    heldCount_ -= flow.held.size();
    flow.held.clear();
}

// Nothing is blocked any more: held flows go on, still read for their host.
void FilterDaemon::unholdAll() {
    for (const auto& entry : undecided_) {
        if (Flow* flow = lookup(entry); flow && !flow->verdict) {
            unhold(*flow);
            engine_.forget(flow->identifier);
            flow->fed = 0;
        }
    }
}

void FilterDaemon::dropBytes(Flow& flow) {
    const std::size_t capacity = flow.bytes.capacity();
    bufferedCount_ -= capacity;
    flow.bytes.clear();
    if (capacity > 0 && capacity <= maxSpareBytes && spareBytes_.size() < maxSpares) {
        spareBytes_.push_back(std::move(flow.bytes));
        flow.bytes = {};
    } else {
        freedSinceTrim_ += capacity;
        flow.bytes.shrink_to_fit();
    }
    flow.fed = 0;
    flow.judged = 0;
}

void FilterDaemon::remember(const FlowKey& key, const Flow& flow, std::vector<std::string> hosts) {
    if (!key.isUDP() && hosts.empty()) {
        return;  // no name to judge it by later
    }
    remembered_.insert_or_assign(key, Remembered{flow.identifier, std::move(hosts)});
    rememberedOrder_.push_back({now_, key, flow.identifier});
    while (rememberedOrder_.size() > maxRemembered) {
        const Entry& oldest = rememberedOrder_.front();
        const auto found = remembered_.find(oldest.key);
        if (found != remembered_.end() && found->second.identifier == oldest.identifier) {
            // Forgotten, it could outlive rules that block its host: refused now instead
            // (a connection already closed is left as it is).
            ports_.markConnection(oldest.key, VerdictMark::blocked);
            remembered_.erase(found);
        }
        rememberedOrder_.pop_front();
    }
}

// Connections allowed under earlier rules that these rules refuse: datagrams to 443 and
// streams whose host is now blocked.
void FilterDaemon::refuseRemembered() {
    std::erase_if(remembered_, [this](const auto& entry) {
        const auto& [key, remembered] = entry;
        const bool refused =
            key.isUDP()
                ? key.destinationPort == 443
                : std::any_of(remembered.hosts.begin(), remembered.hosts.end(),
                              [this](const std::string& host) { return engine_.refuses(host); });
        if (!refused) {
            return false;
        }
        ports_.markConnection(key, VerdictMark::blocked);
        if (auto flow = flows_.find(key);
            flow != flows_.end() && flow->second.identifier == remembered.identifier) {
            flow->second.verdict = VerdictMark::blocked;
        }
        return true;
    });
}

FilterDaemon::Flow* FilterDaemon::lookup(const Entry& entry) {
    const auto found = flows_.find(entry.key);
    if (found == flows_.end() || found->second.identifier != entry.identifier) {
        return nullptr;
    }
    return &found->second;
}

// Forgets a flow; one still undecided, or allowed on bytes the server has not acknowledged,
// is refused, never let through.
void FilterDaemon::retire(const Entry& entry) {
    Flow* flow = lookup(entry);
    if (flow == nullptr) {
        return;
    }
    if (flow->awaiting) {
        identified(flow->identifier, "");
    }
    if (!flow->verdict || flow->judged > 0) {
        // Even while nothing is blocked: forgotten, its later bytes (a retransmission of a
        // first flight that died on the way) would read as a nameless stream.
        reset(entry.key, *flow);
    }
    flows_.erase(entry.key);
}

// The old connection is gone: nothing is written to the conntrack entry its ports now name,
// which is the new one's. Packets of the old one still held are refused.
void FilterDaemon::supersede(const FlowKey& key) {
    const auto found = flows_.find(key);
    Flow& flow = found->second;
    if (flow.awaiting) {
        identified(flow.identifier, "");
    }
    engine_.forget(flow.identifier);
    dropBytes(flow);
    release(flow, VerdictMark::blocked);
    flows_.erase(found);
}

void FilterDaemon::expire(Clock::time_point at) {
    now_ = at;
    if (freedSinceTrim_ >= trimAfter) {
        // Heads come and go in pieces the allocator would otherwise keep for itself. Only
        // a lot of free room is given back: pages given back cost a fault each when the
        // next connections take them again.
        if (mallinfo2().fordblks >= keptFree) {
            malloc_trim(0);
        }
        freedSinceTrim_ = 0;
    }
    while (!undecided_.empty()) {
        const Entry& oldest = undecided_.front();
        Flow* flow = lookup(oldest);
        if (flow != nullptr && !flow->verdict) {
            if (at - oldest.started < undecidedLimit) {
                break;
            }
            retire(oldest);
        }
        undecided_.pop_front();
    }
    while (!awaiting_.empty() && at - awaiting_.front().started >= identifyLimit) {
        finishReport(0, "");
    }
    if (!blocking(ports_.now()) && heldCount_ > 0) {
        unholdAll();  // the rules' moment has passed
    }
    while (!confirming_.empty()) {
        const Entry oldest = confirming_.front();
        Flow* flow = lookup(oldest);
        if (flow != nullptr && flow->judged > 0) {
            if (at - oldest.started < undecidedLimit) {
                break;
            }
            reset(oldest.key, *flow);  // the server never took the bytes judged
        }
        confirming_.pop_front();
    }
    while (!order_.empty() && at - order_.front().started >= decidedLimit) {
        if (Flow* flow = lookup(order_.front());
            flow && flow->verdict && !flow->awaiting && flow->judged == 0) {
            flows_.erase(order_.front().key);
        }
        order_.pop_front();
    }
}

// The oldest decided flows give way first, then the oldest undecided, which are reset.
void FilterDaemon::makeRoom() {
    while (flows_.size() >= maxFlows) {
        std::deque<Entry>& from = order_.empty() ? undecided_ : order_;
        if (from.empty()) {
            return;
        }
        const Entry oldest = from.front();
        from.pop_front();
        retire(oldest);
    }
}

// The oldest undecided flows give way first, then the oldest allowed ones whose bytes the
// server has not acknowledged (a server may never do so). Each is reset.
void FilterDaemon::keepWithinBudget() {
    while ((heldCount_ > maxHeldPackets || bufferedCount_ > maxBufferedBytes) &&
           !undecided_.empty()) {
        const Entry oldest = undecided_.front();
        undecided_.pop_front();
        if (Flow* flow = lookup(oldest); flow && !flow->verdict) {
            reset(oldest.key, *flow);
        }
    }
    while (bufferedCount_ > maxBufferedBytes && !confirming_.empty()) {
        const Entry oldest = confirming_.front();
        confirming_.pop_front();
        if (Flow* flow = lookup(oldest); flow && flow->judged > 0) {
            reset(oldest.key, *flow);
        }
    }
}

void FilterDaemon::stop() {
    for (auto& [key, flow] : flows_) {
        unhold(flow);
    }
    flows_.clear();
    order_.clear();
    undecided_.clear();
    confirming_.clear();
    awaiting_.clear();
    remembered_.clear();
    rememberedOrder_.clear();
    heldCount_ = 0;
    bufferedCount_ = 0;
    engine_.stop();
}

}  // namespace kestrova
